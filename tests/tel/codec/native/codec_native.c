/* The codec tests' own native program, built with the host compiler: it
 * makes the test corpus, writes spandsp's G.726 code words and decoded
 * samples for it, and times spandsp's G.726 and libgsm natively.
 *
 *   codec_native reference SPEECH.raw OUTDIR
 *       OUTDIR/corpus-NAME.raw                   16-bit samples of each signal
 *       OUTDIR/corpus-NAME.ulaw, .alaw           the same in law bytes
 *       OUTDIR/g726-RATE-CODING-NAME.codes       one code word per byte
 *       OUTDIR/g726-RATE-CODING-NAME.decoded     16-bit samples, or law bytes
 *                                                for the law codings
 *       OUTDIR/g726-RATE-linear-NAME.packed      code words packed low bits first
 *   codec_native bench SPEECH.raw
 *       prints "g726-RATE NANOSECONDS" and "gsm NANOSECONDS" lines: encode
 *       plus decode per 10 ms of audio.
 *
 * All files are little-endian raw data. The synthetic signals are
 * deterministic, so the corpus is the same on every run.
 */
#include <gsm.h>
#include <spandsp.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define RATE 8000

typedef struct
{
  int16_t * samples;
  int count;
} Signal;

static Signal NewSignal(int count)
{
  Signal signal;
  signal.samples = calloc((size_t)count, sizeof(int16_t));
  signal.count = count;
  if (signal.samples == NULL) {
    fprintf(stderr, "codec_native: out of memory\n");
    exit(1);
  }
  return signal;
}

static int16_t Clip(double value)
{
  if (value > 32767.0)
    return 32767;
  if (value < -32768.0)
    return -32768;
  return (int16_t)lrint(value);
}

static Signal ReadSignal(const char * path)
{
  FILE * file = fopen(path, "rb");
  if (file == NULL) {
    fprintf(stderr, "codec_native: cannot read %s\n", path);
    exit(1);
  }
  fseek(file, 0, SEEK_END);
  long bytes = ftell(file);
  fseek(file, 0, SEEK_SET);
  Signal signal = NewSignal((int)(bytes / 2));
  if (fread(signal.samples, 2, (size_t)signal.count, file) != (size_t)signal.count) {
    fprintf(stderr, "codec_native: short read of %s\n", path);
    exit(1);
  }
  fclose(file);
  return signal;
}

static void WriteFile(const char * dir, const char * name, const void * data, size_t bytes)
{
  char path[4096];
  snprintf(path, sizeof(path), "%s/%s", dir, name);
  FILE * file = fopen(path, "wb");
  if (file == NULL || fwrite(data, 1, bytes, file) != bytes) {
    fprintf(stderr, "codec_native: cannot write %s\n", path);
    exit(1);
  }
  fclose(file);
}

/* A logarithmic sweep from 100 Hz to 3800 Hz over 2 s at -3 dBFS. */
static Signal Sweep(void)
{
  Signal signal = NewSignal(2 * RATE);
  double phase = 0.0;
  for (int i = 0; i < signal.count; ++i) {
    const double frequency = 100.0 * pow(38.0, (double)i / signal.count);
    phase += 2.0 * M_PI * frequency / RATE;
    signal.samples[i] = Clip(23000.0 * sin(phase));
  }
  return signal;
}

/* The sixteen DTMF digits, 80 ms each with 40 ms pauses. */
static Signal Dtmf(void)
{
  static const double rows[4] = { 697, 770, 852, 941 };
  static const double columns[4] = { 1209, 1336, 1477, 1633 };
  Signal signal = NewSignal(16 * 960);
  for (int digit = 0; digit < 16; ++digit) {
    for (int i = 0; i < 640; ++i) {
      const double t = (double)i / RATE;
      signal.samples[digit * 960 + i] =
          Clip(10000.0 * (sin(2 * M_PI * rows[digit / 4] * t) + sin(2 * M_PI * columns[digit % 4] * t)));
    }
  }
  return signal;
}

/* Full-scale square waves of 50, 400 and 1000 Hz, 0.5 s each. */
static Signal Square(void)
{
  static const int periods[3] = { 160, 20, 8 };
  Signal signal = NewSignal(3 * RATE / 2);
  for (int part = 0; part < 3; ++part) {
    for (int i = 0; i < RATE / 2; ++i)
      signal.samples[part * RATE / 2 + i] = (i % periods[part]) < periods[part] / 2 ? 32767 : -32768;
  }
  return signal;
}

/* Pink noise (Voss-McCartney, seven rows of a fixed generator), 2 s. */
static Signal Pink(void)
{
  Signal signal = NewSignal(2 * RATE);
  uint32_t seed = 12345;
  double rows[7] = { 0 };
  for (int i = 0; i < signal.count; ++i) {
    for (int row = 0; row < 7; ++row) {
      if (row == 0 || (i & ((1 << row) - 1)) == 0) {
        seed = seed * 1664525u + 1013904223u;
        rows[row] = ((double)(seed >> 8) / (1 << 24)) - 0.5;
      }
    }
    double sum = 0;
    for (int row = 0; row < 7; ++row)
      sum += rows[row];
    signal.samples[i] = Clip(sum * 12000.0);
  }
  return signal;
}

static Signal Silence(void)
{
  return NewSignal(RATE / 2);
}

static const struct
{
  int bitRate;
  const char * name;
} Rates[4] = { { 16000, "16" }, { 24000, "24" }, { 32000, "32" }, { 40000, "40" } };

static const struct
{
  int coding;
  const char * name;
} Codings[3] = { { G726_ENCODING_LINEAR, "linear" }, { G726_ENCODING_ULAW, "ulaw" }, { G726_ENCODING_ALAW, "alaw" } };

/* spandsp's G.726 for one signal, rate and coding. With a law coding it
 * takes and gives law bytes, one per sample, in place of the samples. */
static void G726Reference(const char * dir, const char * name, const Signal * signal, int rate, int coding)
{
  const int law = Codings[coding].coding != G726_ENCODING_LINEAR;
  const size_t sampleBytes = law ? 1 : sizeof(int16_t);
  char file[256];
  uint8_t * input = malloc((size_t)signal->count * sizeof(int16_t));
  uint8_t * codes = malloc((size_t)signal->count);
  uint8_t * decoded = malloc((size_t)signal->count * sizeof(int16_t));
  if (Codings[coding].coding == G726_ENCODING_ULAW) {
    for (int i = 0; i < signal->count; ++i)
      input[i] = linear_to_ulaw(signal->samples[i]);
  }
  else if (Codings[coding].coding == G726_ENCODING_ALAW) {
    for (int i = 0; i < signal->count; ++i)
      input[i] = linear_to_alaw(signal->samples[i]);
  }
  else
    memcpy(input, signal->samples, (size_t)signal->count * sizeof(int16_t));

  g726_state_t * encoder = g726_init(NULL, Rates[rate].bitRate, Codings[coding].coding, G726_PACKING_NONE);
  g726_state_t * decoder = g726_init(NULL, Rates[rate].bitRate, Codings[coding].coding, G726_PACKING_NONE);
  const int count = g726_encode(encoder, codes, (const int16_t *)input, signal->count);
  const int samples = g726_decode(decoder, (int16_t *)decoded, codes, count);
  g726_free(encoder);
  g726_free(decoder);

  snprintf(file, sizeof(file), "g726-%s-%s-%s.codes", Rates[rate].name, Codings[coding].name, name);
  WriteFile(dir, file, codes, (size_t)count);
  snprintf(file, sizeof(file), "g726-%s-%s-%s.decoded", Rates[rate].name, Codings[coding].name, name);
  WriteFile(dir, file, decoded, (size_t)samples * sampleBytes);

  if (law && rate == 0) {
    snprintf(file, sizeof(file), "corpus-%s.%s", name, Codings[coding].name);
    WriteFile(dir, file, input, (size_t)signal->count);
  }
  if (!law) {
    g726_state_t * packer = g726_init(NULL, Rates[rate].bitRate, G726_ENCODING_LINEAR, G726_PACKING_RIGHT);
    const int bytes = g726_encode(packer, codes, (const int16_t *)input, signal->count);
    g726_free(packer);
    snprintf(file, sizeof(file), "g726-%s-linear-%s.packed", Rates[rate].name, name);
    WriteFile(dir, file, codes, (size_t)bytes);
  }
  free(input);
  free(codes);
  free(decoded);
}

static int Reference(const char * speechPath, const char * dir)
{
  struct
  {
    const char * name;
    Signal signal;
  } corpus[6];
  corpus[0].name = "speech";
  corpus[0].signal = ReadSignal(speechPath);
  corpus[1].name = "sweep";
  corpus[1].signal = Sweep();
  corpus[2].name = "dtmf";
  corpus[2].signal = Dtmf();
  corpus[3].name = "square";
  corpus[3].signal = Square();
  corpus[4].name = "pink";
  corpus[4].signal = Pink();
  corpus[5].name = "silence";
  corpus[5].signal = Silence();

  for (int c = 0; c < 6; ++c) {
    char file[256];
    snprintf(file, sizeof(file), "corpus-%s.raw", corpus[c].name);
    WriteFile(dir, file, corpus[c].signal.samples, (size_t)corpus[c].signal.count * sizeof(int16_t));
    for (int rate = 0; rate < 4; ++rate) {
      for (int coding = 0; coding < 3; ++coding)
        G726Reference(dir, corpus[c].name, &corpus[c].signal, rate, coding);
    }
    free(corpus[c].signal.samples);
  }
  return 0;
}

static double Seconds(void)
{
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

/* Runs the body over the signal frame by frame, pass after pass for about a
 * second; answers the fastest pass in nanoseconds per 10 ms of audio (the
 * least disturbed by other load on the machine). */
#define TIME_PER_10MS(frameSamples, body)                                         \
  do {                                                                            \
    const double start = Seconds();                                               \
    double fastest = 1e30;                                                        \
    while (Seconds() - start < 1.0) {                                             \
      const double passStart = Seconds();                                         \
      long frames = 0;                                                            \
      for (int offset = 0; offset + (frameSamples) <= speech.count; offset += (frameSamples)) { \
        const int16_t * frame = speech.samples + offset;                          \
        body;                                                                     \
        ++frames;                                                                 \
      }                                                                           \
      const double pass = (Seconds() - passStart) * 1e9 / (frames * (frameSamples) / 80.0); \
      if (pass < fastest)                                                         \
        fastest = pass;                                                           \
    }                                                                             \
    result = fastest;                                                             \
  } while (0)

static int Bench(const char * speechPath)
{
  const Signal speech = ReadSignal(speechPath);
  double result = 0;
  for (int rate = 0; rate < 4; ++rate) {
    g726_state_t * encoder = g726_init(NULL, Rates[rate].bitRate, G726_ENCODING_LINEAR, G726_PACKING_RIGHT);
    g726_state_t * decoder = g726_init(NULL, Rates[rate].bitRate, G726_ENCODING_LINEAR, G726_PACKING_RIGHT);
    uint8_t payload[200];
    int16_t decoded[160];
    TIME_PER_10MS(160, {
      const int bytes = g726_encode(encoder, payload, frame, 160);
      g726_decode(decoder, decoded, payload, bytes);
    });
    g726_free(encoder);
    g726_free(decoder);
    printf("g726-%s %.0f\n", Rates[rate].name, result);
  }

  gsm encoder = gsm_create();
  gsm decoder = gsm_create();
  gsm_frame payload;
  gsm_signal decoded[160];
  TIME_PER_10MS(160, {
    gsm_encode(encoder, (gsm_signal *)frame, payload);
    gsm_decode(decoder, payload, decoded);
  });
  gsm_destroy(encoder);
  gsm_destroy(decoder);
  printf("gsm %.0f\n", result);
  return 0;
}

int main(int argc, char ** argv)
{
  if (argc == 4 && strcmp(argv[1], "reference") == 0)
    return Reference(argv[2], argv[3]);
  if (argc == 3 && strcmp(argv[1], "bench") == 0)
    return Bench(argv[2]);
  fprintf(stderr, "usage: codec_native reference SPEECH.raw OUTDIR | bench SPEECH.raw\n");
  return 2;
}
