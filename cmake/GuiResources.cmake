# The GUI's resources: scripts draw the pictures (Python 3 with Pillow, the
# DejaVu Sans font) into the build tree, then the resource compiler makes one
# object that the programs link. Nothing drawn is committed.
find_program(GUI_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(GUI_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
set(GUI_BOLD_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
set(gui_resources_source ${PROJECT_SOURCE_DIR}/src/gui/resources)
set(gui_pictures_dir ${CMAKE_BINARY_DIR}/gui-resources)
set(gui_pictures program.ico hangup.ico call.ico hand.cur left.bmp right.bmp tray.bmp logo.bmp)
list(TRANSFORM gui_pictures PREPEND ${gui_pictures_dir}/)
add_custom_command(OUTPUT ${gui_pictures}
  COMMAND ${GUI_PYTHON} ${gui_resources_source}/draw_resources.py ${gui_pictures_dir} ${GUI_FONT}
  DEPENDS ${gui_resources_source}/draw_resources.py
  COMMENT "Drawing the GUI's pictures" VERBATIM)
# The built-in skin: its text form is a source, its pictures are drawn next
# to a copy of it, and the skin packer makes the packed skin of both.
set(gui_skin_dir ${CMAKE_BINARY_DIR}/gui-skin)
set(gui_skin_text ${gui_resources_source}/skin/skin.txt)
set(gui_skin_pictures active controls dialogwindow hover logo main menuitems normal pressed pw)
list(TRANSFORM gui_skin_pictures PREPEND ${gui_skin_dir}/)
list(TRANSFORM gui_skin_pictures APPEND .bmp)
add_custom_command(OUTPUT ${gui_skin_pictures} ${gui_skin_dir}/skin.txt
  COMMAND ${GUI_PYTHON} ${gui_resources_source}/draw_skin.py ${gui_skin_text} ${gui_skin_dir} ${GUI_FONT}
          ${GUI_BOLD_FONT}
  COMMAND ${CMAKE_COMMAND} -E copy ${gui_skin_text} ${gui_skin_dir}/skin.txt
  DEPENDS ${gui_resources_source}/draw_skin.py ${gui_resources_source}/draw_resources.py ${gui_skin_text}
  COMMENT "Drawing the built-in skin" VERBATIM)
add_custom_command(OUTPUT ${gui_pictures_dir}/builtin.smf
  COMMAND ${SKIN_PACKER} pack ${gui_skin_dir} ${gui_pictures_dir}/builtin.smf
  DEPENDS ${gui_skin_pictures} ${gui_skin_dir}/skin.txt skin_host_tools
  COMMENT "Packing the built-in skin" VERBATIM)

set(GUI_RESOURCES_OBJECT ${gui_pictures_dir}/gui_res.o CACHE INTERNAL "The GUI's compiled resources")
add_custom_command(OUTPUT ${GUI_RESOURCES_OBJECT}
  COMMAND ${CMAKE_RC_COMPILER} -I ${gui_pictures_dir} -I ${PROJECT_SOURCE_DIR}/src -I ${gui_resources_source}
          -i ${gui_resources_source}/gui.rc -o ${GUI_RESOURCES_OBJECT}
  DEPENDS ${gui_resources_source}/gui.rc ${gui_resources_source}/pages.rc ${PROJECT_SOURCE_DIR}/src/gui/resource.h ${gui_pictures}
          ${gui_pictures_dir}/builtin.smf
  VERBATIM)
add_custom_target(gui_resources DEPENDS ${GUI_RESOURCES_OBJECT})
# "logo.bmp" lives beside the program.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/logo.bmp
  COMMAND ${CMAKE_COMMAND} -E copy ${gui_pictures_dir}/logo.bmp ${CMAKE_BINARY_DIR}/logo.bmp
  DEPENDS ${gui_pictures_dir}/logo.bmp VERBATIM)
add_custom_target(gui_logo ALL DEPENDS ${CMAKE_BINARY_DIR}/logo.bmp)
