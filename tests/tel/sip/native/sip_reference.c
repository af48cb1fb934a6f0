/* The SIP tests' native reference: libosip2 as a black box.
 *
 *   sip_reference check DIR   every DIR/ *.sip must parse with
 *                             osip_message_parse, and an SDP body with
 *                             sdp_message_parse; exit status 1 otherwise
 *   sip_reference bench DIR   messages parsed per second (message and SDP
 *                             body) for DIR/register.sip, invite.sip, ok.sip:
 *                             "NAME RATE" lines
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <osipparser2/osip_parser.h>
#include <osipparser2/sdp_message.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static char *read_file(const char *path, size_t *length)
{
  FILE *file = fopen(path, "rb");
  if (file == NULL)
    return NULL;
  fseek(file, 0, SEEK_END);
  long size = ftell(file);
  fseek(file, 0, SEEK_SET);
  char *text = malloc((size_t)size + 1);
  if (text == NULL || fread(text, 1, (size_t)size, file) != (size_t)size) {
    fclose(file);
    free(text);
    return NULL;
  }
  fclose(file);
  text[size] = '\0';
  *length = (size_t)size;
  return text;
}

static int is_sdp(osip_message_t *message)
{
  osip_content_type_t *type = osip_message_get_content_type(message);
  return type != NULL && type->type != NULL && type->subtype != NULL &&
         strcasecmp(type->type, "application") == 0 && strcasecmp(type->subtype, "sdp") == 0;
}

/* 0 when the message and an SDP body parse; a short reason otherwise. */
static const char *parse_whole(const char *text, size_t length)
{
  osip_message_t *message = NULL;
  const char *failure = NULL;
  if (osip_message_init(&message) != 0)
    return "no memory";
  if (osip_message_parse(message, text, length) != 0)
    failure = "osip_message_parse refused it";
  else if (is_sdp(message)) {
    osip_body_t *body = NULL;
    sdp_message_t *sdp = NULL;
    if (osip_message_get_body(message, 0, &body) < 0 || body == NULL || body->body == NULL)
      failure = "SDP body missing";
    else if (sdp_message_init(&sdp) != 0 || sdp_message_parse(sdp, body->body) != 0)
      failure = "sdp_message_parse refused the body";
    if (sdp != NULL)
      sdp_message_free(sdp);
  }
  osip_message_free(message);
  return failure;
}

static int check(const char *dir)
{
  DIR *folder = opendir(dir);
  if (folder == NULL) {
    fprintf(stderr, "sip_reference: cannot open %s\n", dir);
    return 1;
  }
  int checked = 0, failed = 0;
  struct dirent *entry;
  while ((entry = readdir(folder)) != NULL) {
    const size_t nameLength = strlen(entry->d_name);
    if (nameLength < 5 || strcmp(entry->d_name + nameLength - 4, ".sip") != 0)
      continue;
    char path[4096];
    snprintf(path, sizeof(path), "%s/%s", dir, entry->d_name);
    size_t length = 0;
    char *text = read_file(path, &length);
    const char *failure = text == NULL ? "unreadable" : parse_whole(text, length);
    printf("%s %s%s\n", failure == NULL ? "ok  " : "FAIL", entry->d_name, failure == NULL ? "" : "");
    if (failure != NULL) {
      printf("     %s\n", failure);
      ++failed;
    }
    ++checked;
    free(text);
  }
  closedir(folder);
  printf("%d messages checked, %d refused\n", checked, failed);
  return checked == 0 || failed != 0;
}

static double seconds_now(void)
{
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

static int bench(const char *dir)
{
  static const char *const names[] = {"register", "invite", "ok"};
  for (size_t i = 0; i < sizeof(names) / sizeof(names[0]); ++i) {
    char path[4096];
    snprintf(path, sizeof(path), "%s/%s.sip", dir, names[i]);
    size_t length = 0;
    char *text = read_file(path, &length);
    if (text == NULL || parse_whole(text, length) != NULL) {
      printf("%s -1\n", names[i]);
      free(text);
      continue;
    }
    /* The best rate of the passes made in about two seconds. */
    const int perPass = 2000;
    double best = 0;
    const double start = seconds_now();
    while (seconds_now() - start < 2.0) {
      const double passStart = seconds_now();
      for (int n = 0; n < perPass; ++n)
        parse_whole(text, length);
      const double rate = perPass / (seconds_now() - passStart);
      if (rate > best)
        best = rate;
    }
    printf("%s %.0f\n", names[i], best);
    free(text);
  }
  return 0;
}

int main(int argc, char *argv[])
{
  if (argc != 3) {
    fprintf(stderr, "usage: sip_reference check|bench DIR\n");
    return 2;
  }
  parser_init();
  if (strcmp(argv[1], "check") == 0)
    return check(argv[2]);
  if (strcmp(argv[1], "bench") == 0)
    return bench(argv[2]);
  fprintf(stderr, "sip_reference: unknown command %s\n", argv[1]);
  return 2;
}
