// The shared main of the test programs: it builds the process object, runs
// the set-up steps the suite registered, then runs the tests.
#pragma once

// Registers a set-up step of the suite, e.g.
//   static const TestSuiteSetUp bindEngine(&EngineDouble::Bind);
// Steps run in the order they were registered, after the process object is
// built and before the first test: never during static initialisation.
class TestSuiteSetUp
{
  public:
    explicit TestSuiteSetUp(void (*setUp)());
};
