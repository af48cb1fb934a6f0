# Sourced by the G.726/G.729 benchmarks: the same espeak-ng speech for every
# coder, as 8 kHz mono 16-bit little-endian samples in "$1/speech.raw".
make_speech() {
  espeak-ng -w "$1/speech.wav" "The quick brown fox jumps over the lazy dog. \
Seven silver swans swam silently seaward, and nobody noticed. \
A large size in stockings is hard to sell."
  sox -D "$1/speech.wav" -r 8000 -c 1 -b 16 -e signed-integer -L -t raw "$1/speech.raw"
}
