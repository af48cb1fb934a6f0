// DTMF detection and generation against audio of the host's own tools: sox
// for tones, mixes, noise and spectra, espeak-ng for speech. The detection
// rates and false detections were measured once and are held.
#include "pbase/audio/PDTMFDecoder.h"
#include "pbase/audio/PDTMFEncoder.h"
#include "pbase/audio/scratch_directory.h"
#include "pbase/audio/wav_samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char Digits[] = "0123456789ABCD*#";

struct DigitFrequencies
{
  unsigned low;
  unsigned high;
};

DigitFrequencies FrequenciesOf(char digit)
{
  static const std::map<char, DigitFrequencies> table = {
    { '0', { 941, 1336 } }, { '1', { 697, 1209 } }, { '2', { 697, 1336 } }, { '3', { 697, 1477 } },
    { '4', { 770, 1209 } }, { '5', { 770, 1336 } }, { '6', { 770, 1477 } }, { '7', { 852, 1209 } },
    { '8', { 852, 1336 } }, { '9', { 852, 1477 } }, { 'A', { 697, 1633 } }, { 'B', { 770, 1633 } },
    { 'C', { 852, 1633 } }, { 'D', { 941, 1633 } }, { '*', { 941, 1209 } }, { '#', { 941, 1477 } },
  };
  return table.at(digit);
}

// A file name part for a digit.
std::string Tag(char digit)
{
  return digit == '*' ? "star" : digit == '#' ? "hash" : std::string(1, digit);
}

std::string Seconds(int milliseconds)
{
  char text[16];
  std::snprintf(text, sizeof(text), "%.3f", milliseconds / 1000.0);
  return text;
}

// One piece of a test signal: a digit's two sines made alone by sox at
// their gains and mixed, or (digit 0) a gap of silence.
struct Piece
{
  char digit;
  int lowGain;    // dB
  int highGain;
  int milliseconds;
};

Piece Burst(char digit, int lowGain, int highGain, int milliseconds)
{
  return Piece{ digit, lowGain, highGain, milliseconds };
}

Piece Gap(int milliseconds)
{
  return Piece{ 0, 0, 0, milliseconds };
}

// Writes the sox commands of a batch of signals into one shell script, run
// once: one host process for the whole table.
class SignalScript
{
  public:
    SignalScript()
    {
      m_script << "set -e\n"
                  "made() { [ -f \"$1\" ]; }\n"
                  "sine() { made \"$1\" || sox -n -r 8000 -c 1 -b 16 -e signed-integer \"$1\" synth $2 sine $3 gain $4; }\n"
                  "gap() { made \"$1\" || sox -n -r 8000 -c 1 -b 16 -e signed-integer \"$1\" trim 0 $2; }\n";
    }

    // The file name of a signal made of the pieces.
    std::string Signal(const std::vector<Piece> & pieces)
    {
      const std::string name = "signal" + std::to_string(++m_signals) + ".wav";
      std::string parts;
      for (const Piece & piece : pieces)
        parts += " " + PieceFile(piece);
      if (pieces.size() == 1)
        m_script << "cp" << parts << " " << name << "\n";
      else
        m_script << "sox" << parts << " " << name << "\n";
      return name;
    }

    void Add(const std::string & commands) { m_script << commands << "\n"; }

    // Runs the script in the directory; false when it failed.
    bool Run(const ScratchDirectory & directory) const
    {
      directory.Write("make.sh", m_script.str());
      std::string output;
      const int status = RunHostCommand("bash make.sh", directory.Path(), 600000, &output);
      EXPECT_EQ(0, status) << output << " (127: scripts/setup.sh installs sox and espeak-ng)";
      return status == 0;
    }

  private:
    std::string PieceFile(const Piece & piece)
    {
      const std::string length = Seconds(piece.milliseconds);
      if (piece.digit == 0) {
        const std::string name = "gap" + std::to_string(piece.milliseconds) + ".wav";
        m_script << "gap " << name << " " << length << "\n";
        return name;
      }
      const DigitFrequencies f = FrequenciesOf(piece.digit);
      const std::string stem = Tag(piece.digit) + "_" + std::to_string(-piece.lowGain) + "_" +
                               std::to_string(-piece.highGain) + "_" + std::to_string(piece.milliseconds);
      const std::string name = "d" + stem + ".wav";
      m_script << "if ! made " << name << "; then sine lo" << stem << ".wav " << length << " " << f.low << " "
               << piece.lowGain << "; sine hi" << stem << ".wav " << length << " " << f.high << " "
               << piece.highGain << "; sox -m lo" << stem << ".wav hi" << stem << ".wav " << name << "; fi\n";
      return name;
    }

    std::ostringstream m_script;
    int m_signals = 0;
};

std::string DecodeFile(const ScratchDirectory & directory, const std::string & name)
{
  const std::vector<short> samples = ReadWavSamples(directory.TempDirectory::File(name));
  EXPECT_FALSE(samples.empty()) << name;
  PDTMFDecoder decoder;
  // In 20 ms pieces, as the media path hands them over.
  std::string digits;
  for (size_t start = 0; start < samples.size(); start += 160) {
    const size_t count = std::min<size_t>(160, samples.size() - start);
    digits += static_cast<const char *>(decoder.Decode(&samples[start], static_cast<PINDEX>(count)));
  }
  return digits;
}

// Digits of the expected text found in order in the detected text; the
// rest of the detected text are false detections.
void Match(const std::string & expected, const std::string & detected, int & found, int & falseDetections)
{
  size_t next = 0;
  for (char digit : detected) {
    if (next < expected.size() && expected.find(digit, next) != std::string::npos) {
      next = expected.find(digit, next) + 1;
      ++found;
    }
    else
      ++falseDetections;
  }
}

class DTMFSoxTest : public ::testing::Test
{
  protected:
    ScratchDirectory directory;
    SignalScript script;
};

// Every digit at levels from near full scale down to quiet and with either
// tone 4 or 8 dB below the other (sox's mix halves each tone again). Below the detector's floor a burst is
// missed, never mistaken; no burst is reported twice.
TEST_F(DTMFSoxTest, LevelsAndTwists)
{
  struct Case
  {
    char digit;
    std::string file;
  };
  std::vector<Case> cases;
  const int levels[][2] = {
    { -1, -1 }, { -3, -3 }, { -6, -6 }, { -9, -9 }, { -12, -12 }, { -15, -15 }, { -20, -20 }, { -30, -30 },
    { -1, -5 }, { -5, -1 }, { -1, -9 }, { -9, -1 },
  };
  for (const char * digit = Digits; *digit != '\0'; ++digit)
    for (const auto & level : levels)
      cases.push_back({ *digit, script.Signal({ Burst(*digit, level[0], level[1], 100), Gap(50) }) });
  ASSERT_TRUE(script.Run(directory));

  int detected = 0;
  std::map<std::string, int> byLevel;
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string digits = DecodeFile(directory, cases[i].file);
    EXPECT_TRUE(digits.empty() || digits == std::string(1, cases[i].digit))
        << cases[i].file << " gave \"" << digits << "\"";
    if (!digits.empty()) {
      ++detected;
      const auto & level = levels[i % (sizeof(levels) / sizeof(levels[0]))];
      ++byLevel[std::to_string(level[0]) + "/" + std::to_string(level[1])];
    }
  }
  std::ostringstream table;
  for (const auto & level : byLevel)
    table << level.first << ":" << level.second << " ";
  RecordProperty("detections", table.str());
  // Measured: 115 of 192. Every digit from -1 down to -12 dB and with 4 dB
  // of twist either way, 3 of 16 at -15 dB, none at -20 and -30 dB nor
  // with 8 dB of twist (the weaker tone stays below the input's level).
  EXPECT_GE(detected, 115) << table.str();
}

// Bursts on both sides of the 521-sample run, and repeated digits with
// gaps: one report per burst long enough, none for a burst too short.
TEST_F(DTMFSoxTest, DurationsAndRepeats)
{
  struct Case
  {
    char digit;
    std::string file;
    size_t least;
    size_t most;
  };
  std::vector<Case> cases;
  for (char digit : std::string("159#D")) {
    for (int ms : { 20, 30 })
      cases.push_back({ digit, script.Signal({ Burst(digit, -3, -3, ms), Gap(100) }), 0, 0 });
    // Near the minimum run the resonators' ring-down decides.
    for (int ms : { 50, 60 })
      cases.push_back({ digit, script.Signal({ Burst(digit, -3, -3, ms), Gap(100) }), 0, 1 });
    for (int ms : { 100, 120, 500, 2000 })
      cases.push_back({ digit, script.Signal({ Burst(digit, -3, -3, ms), Gap(100) }), 1, 1 });
    for (int gap : { 40, 60, 100 }) {
      std::vector<Piece> pieces;
      for (int burst = 0; burst < 4; ++burst) {
        pieces.push_back(Burst(digit, -3, -3, 100));
        pieces.push_back(Gap(gap));
      }
      cases.push_back({ digit, script.Signal(pieces), gap >= 60 ? 4u : 0u, 4 });
    }
  }
  ASSERT_TRUE(script.Run(directory));
  for (const Case & c : cases) {
    const std::string digits = DecodeFile(directory, c.file);
    EXPECT_EQ(std::string::npos, digits.find_first_not_of(c.digit)) << c.file << " gave \"" << digits << "\"";
    EXPECT_LE(c.least, digits.size()) << c.file << " gave \"" << digits << "\"";
    EXPECT_GE(c.most, digits.size()) << c.file << " gave \"" << digits << "\"";
  }
}

// The fax calling tone: 1100 Hz for half a second, three seconds apart.
TEST_F(DTMFSoxTest, FaxCallingTone)
{
  script.Add("sox -n -r 8000 -c 1 -b 16 -e signed-integer cng.wav synth 0.5 sine 1100 gain -10 pad 0 3 repeat 1");
  script.Add("sox -n -r 8000 -c 1 -b 16 -e signed-integer c1.wav synth 0.5 sine 1100 gain -6");
  const std::string digit = script.Signal({ Burst('5', -6, -6, 500) });
  script.Add("sox -m c1.wav " + digit + " cngdigit.wav");
  ASSERT_TRUE(script.Run(directory));
  EXPECT_EQ("XX", DecodeFile(directory, "cng.wav"));
  EXPECT_EQ("X", DecodeFile(directory, "cngdigit.wav")) << "the calling tone wins over digit bits";
}

// Talk-off: speech, chords of other tones and pink noise alone give (almost)
// no digits; digits under them are still found.
TEST_F(DTMFSoxTest, SpeechChordsAndNoise)
{
  const char * text =
      "Good morning, this is the weather and traffic report for the northern region. "
      "Expect light rain in the morning, clearing by noon, with temperatures between nine and fourteen degrees. "
      "On the motorway, two lanes are closed near junction twelve because of road works, "
      "so please allow an extra twenty minutes for your journey. "
      "Trains are running to time, although the seven forty five service has three coaches instead of six. "
      "Tonight will be dry and cold, with a chance of frost in sheltered valleys. "
      "Thank you for calling, please hold the line while we connect you to the next available operator, "
      "or press one to leave a message after the tone. ";
  const char * voices[] = { "en", "en-us", "en+f3", "en-gb-scotland", "en+m7", "en-us+f2" };
  std::string speech;
  for (size_t v = 0; v < sizeof(voices) / sizeof(voices[0]); ++v) {
    script.Add(std::string("espeak-ng -v ") + voices[v] + " -p " + std::to_string(30 + 10 * v) +
               " -w s" + std::to_string(v) + ".wav \"" + text + "\"");
    script.Add("sox s" + std::to_string(v) + ".wav -r 8000 -c 1 -b 16 s8_" + std::to_string(v) + ".wav");
    speech += " s8_" + std::to_string(v) + ".wav";
  }
  script.Add("sox" + speech + " speech.wav");
  const char * chords[] = { "350 440", "440 480", "480 620", "262 330 392", "1000", "600 1000 1400",
                            "300 1800", "1300 1900", "523 659 784 1047" };
  std::string chordFiles;
  for (size_t c = 0; c < sizeof(chords) / sizeof(chords[0]); ++c) {
    std::istringstream frequencies(chords[c]);
    std::string inputs;
    std::string f;
    for (int n = 0; frequencies >> f; ++n) {
      const std::string part = "ch" + std::to_string(c) + "_" + std::to_string(n) + ".wav";
      script.Add("sine " + part + " 3 " + f + " -3");
      inputs += " " + part;
    }
    const std::string chord = "chord" + std::to_string(c) + ".wav";
    script.Add(inputs.find(' ', 1) == std::string::npos ? "cp" + inputs + " " + chord
                                                        : "sox -m" + inputs + " " + chord);
    chordFiles += " " + chord;
  }
  script.Add("sox" + chordFiles + " chords.wav");
  script.Add("sox -n -r 8000 -c 1 -b 16 -e signed-integer pink10.wav synth 20 pinknoise gain -10");
  script.Add("sox -n -r 8000 -c 1 -b 16 -e signed-integer pink25.wav synth 20 pinknoise gain -25");

  // All sixteen digits, 100 ms each and 100 ms apart, under each of them.
  std::vector<Piece> sequence;
  for (const char * digit = Digits; *digit != '\0'; ++digit) {
    sequence.push_back(Burst(*digit, -1, -1, 100));
    sequence.push_back(Gap(100));
  }
  const std::string digits = script.Signal(sequence);
  for (const char * under : { "speech", "chords", "pink10", "pink25" })
    script.Add(std::string("sox ") + under + ".wav part_" + under + ".wav trim 2 3.2 && sox -m " + digits +
               " part_" + under + ".wav under_" + under + ".wav");
  ASSERT_TRUE(script.Run(directory));

  const size_t speechSamples = ReadWavSamples(directory.TempDirectory::File("speech.wav")).size();
  EXPECT_GT(speechSamples, 8000u * 150) << "a few minutes of speech";

  std::ostringstream measured;
  std::map<std::string, int> falseAlone;
  for (const char * alone : { "speech", "chords", "pink10", "pink25" }) {
    const std::string detected = DecodeFile(directory, std::string(alone) + ".wav");
    falseAlone[alone] = static_cast<int>(detected.size());
    measured << alone << ":\"" << detected << "\" ";
  }
  int found = 0;
  int falseUnder = 0;
  for (const char * under : { "speech", "chords", "pink10", "pink25" }) {
    const std::string detected = DecodeFile(directory, std::string("under_") + under + ".wav");
    Match(Digits, detected, found, falseUnder);
    measured << "under " << under << ":\"" << detected << "\" ";
  }
  RecordProperty("talk-off", measured.str());
  // Measured: no digit from any of them alone; all 64 digits found under
  // them, no false ones.
  EXPECT_EQ(0, falseAlone["speech"]) << measured.str();
  EXPECT_EQ(0, falseAlone["chords"]) << measured.str();
  EXPECT_EQ(0, falseAlone["pink10"]) << measured.str();
  EXPECT_EQ(0, falseAlone["pink25"]) << measured.str();
  EXPECT_GE(found, 64) << measured.str();
  EXPECT_EQ(0, falseUnder) << measured.str();
}

// The strongest bins of a spectrum that sox wrote with "stat -freq": the
// magnitudes of all windows summed per frequency, then the local maxima.
std::vector<double> StrongestPeaks(const std::string & path, size_t count)
{
  std::map<double, double> spectrum;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    double frequency;
    double magnitude;
    char rest;
    if (std::sscanf(line.c_str(), "%lf %lf %c", &frequency, &magnitude, &rest) == 2)
      spectrum[frequency] += magnitude;
  }
  std::vector<std::pair<double, double>> bins(spectrum.begin(), spectrum.end());
  std::vector<std::pair<double, double>> peaks;   // magnitude, frequency
  for (size_t i = 1; i + 1 < bins.size(); ++i)
    if (bins[i].second > bins[i - 1].second && bins[i].second >= bins[i + 1].second)
      peaks.push_back({ bins[i].second, bins[i].first });
  std::sort(peaks.rbegin(), peaks.rend());
  std::vector<double> frequencies;
  for (size_t i = 0; i < count && i < peaks.size(); ++i)
    frequencies.push_back(peaks[i].second);
  std::sort(frequencies.begin(), frequencies.end());
  return frequencies;
}

// The encoder's digits as a WAV file: the decoder reads them back, and
// sox's spectrum peaks at the digit's two frequencies, within one bin.
TEST_F(DTMFSoxTest, EncoderOutputHasTheDigitsFrequencies)
{
  const double bin = 8000.0 / 4096;
  for (const char * digit = Digits; *digit != '\0'; ++digit) {
    PDTMFEncoder encoder;
    encoder.AddTone(*digit, 300);
    const std::string name = "enc_" + Tag(*digit) + ".wav";
    WriteWavFile(directory.TempDirectory::File(name), encoder, static_cast<size_t>(encoder.GetSize()));
    script.Add("sox " + name + " -n stat -freq 2> " + name + ".freq");
  }
  PTones tones;
  ASSERT_TRUE(tones.Generate("350+440:0.3"));
  WriteWavFile(directory.TempDirectory::File("dual.wav"), tones, static_cast<size_t>(tones.GetSize()));
  script.Add("sox dual.wav -n stat -freq 2> dual.wav.freq");
  ASSERT_TRUE(script.Run(directory));

  for (const char * digit = Digits; *digit != '\0'; ++digit) {
    const std::string name = "enc_" + Tag(*digit) + ".wav";
    EXPECT_EQ(std::string(1, *digit), DecodeFile(directory, name));
    const std::vector<double> peaks = StrongestPeaks(directory.TempDirectory::File(name + ".freq"), 2);
    ASSERT_EQ(2u, peaks.size()) << name;
    EXPECT_NEAR(FrequenciesOf(*digit).low, peaks[0], bin) << name;
    EXPECT_NEAR(FrequenciesOf(*digit).high, peaks[1], bin) << name;
  }
  const std::vector<double> peaks = StrongestPeaks(directory.TempDirectory::File("dual.wav.freq"), 2);
  ASSERT_EQ(2u, peaks.size());
  EXPECT_NEAR(350, peaks[0], bin);
  EXPECT_NEAR(440, peaks[1], bin);
}

} // namespace
