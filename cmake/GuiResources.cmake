# The GUI's resources: a script draws the pictures (Python 3 with Pillow, the
# DejaVu Sans font) into the build tree, then the resource compiler makes one
# object that the programs link. Nothing drawn is committed.
find_program(GUI_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(GUI_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
set(gui_resources_source ${PROJECT_SOURCE_DIR}/src/gui/resources)
set(gui_pictures_dir ${CMAKE_BINARY_DIR}/gui-resources)
set(gui_pictures program.ico hangup.ico call.ico hand.cur left.bmp right.bmp tray.bmp logo.bmp)
list(TRANSFORM gui_pictures PREPEND ${gui_pictures_dir}/)
add_custom_command(OUTPUT ${gui_pictures}
  COMMAND ${GUI_PYTHON} ${gui_resources_source}/draw_resources.py ${gui_pictures_dir} ${GUI_FONT}
  DEPENDS ${gui_resources_source}/draw_resources.py
  COMMENT "Drawing the GUI's pictures" VERBATIM)
set(GUI_RESOURCES_OBJECT ${gui_pictures_dir}/gui_res.o CACHE INTERNAL "The GUI's compiled resources")
add_custom_command(OUTPUT ${GUI_RESOURCES_OBJECT}
  COMMAND ${CMAKE_RC_COMPILER} -I ${gui_pictures_dir} -I ${PROJECT_SOURCE_DIR}/src
          -i ${gui_resources_source}/gui.rc -o ${GUI_RESOURCES_OBJECT}
  DEPENDS ${gui_resources_source}/gui.rc ${PROJECT_SOURCE_DIR}/src/gui/resource.h ${gui_pictures}
  VERBATIM)
add_custom_target(gui_resources DEPENDS ${GUI_RESOURCES_OBJECT})
# "logo.bmp" lives beside the program.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/logo.bmp
  COMMAND ${CMAKE_COMMAND} -E copy ${gui_pictures_dir}/logo.bmp ${CMAKE_BINARY_DIR}/logo.bmp
  DEPENDS ${gui_pictures_dir}/logo.bmp VERBATIM)
add_custom_target(gui_logo ALL DEPENDS ${CMAKE_BINARY_DIR}/logo.bmp)
