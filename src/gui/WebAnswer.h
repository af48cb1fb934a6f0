// What the refresh threads take out of a web service's answer. Searches for
// the configured pattern ignore case.
#pragma once

#include <string>

struct BalanceAnswer
{
  bool found = false;
  double value = 0.0;
  // The currency text in front of the number (only taken after a pattern).
  std::string prefix;
};

// The balance after the pattern (or at the start of the answer), with
// leading tags skipped and ',' thousand separators dropped. Found only when
// a finite decimal number was read there.
BalanceAnswer TakeBalance(const std::string & answer, const std::string & pattern);

struct RateAnswer
{
  bool found = false;
  double value = 0.0;
};

// The number after the pattern, leading tags skipped; found only when a
// finite decimal number was read there.
RateAnswer TakeRate(const std::string & answer, const std::string & pattern);

// The hexadecimal nonce after the pattern; false when the answer is empty
// or lacks the pattern. The nonce may be empty.
bool TakeNonce(const std::string & answer, const std::string & pattern, std::string & nonce);
