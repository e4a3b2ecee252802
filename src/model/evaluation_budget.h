// A cooperative budget for one evaluation: a cap on its steps of work, a cap
// on the values built, and a deadline. The engine is single-threaded, so the
// evaluation itself polls it in its row loops (the product cursor, the
// joins, the appends to a table, the sorts), each poll one step, and, once
// it is spent, raises BudgetExceeded, which is no QueryError: nothing in the
// engine catches it. Steps and values are counted, so an evaluation passes
// its caps at the same point on every machine; the deadline is a safety net
// for work the steps count poorly, set far beyond what the steps allow.
// Only the checker sets a budget; without one, polling costs one test of a
// thread-local pointer.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>

class BudgetExceeded : public std::exception {
 public:
  // STEPS and CLOCK are both the evaluation's time: counted, and as a
  // safety net, read from the clock.
  enum class Kind { STEPS, CLOCK, VALUES };
  explicit BudgetExceeded(Kind kind) : kind_(kind) {}
  Kind kind() const { return kind_; }
  const char* what() const noexcept override {
    switch (kind_) {
      case Kind::STEPS:
      case Kind::CLOCK:
        return "evaluation time exceeded";
      case Kind::VALUES:
        return "evaluation values exceeded";
    }
    return "evaluation budget exceeded";
  }

 private:
  Kind kind_;
};

class EvaluationBudget {
 public:
  EvaluationBudget(std::uint64_t steps, std::uint64_t values,
                   std::chrono::steady_clock::time_point deadline)
      : stepsLeft_(steps), valuesLeft_(values), deadline_(deadline) {}

  // One step more, which built values more: raises BudgetExceeded once the
  // steps or the values pass their caps or, read every so many steps, the
  // deadline has passed.
  void spend(std::uint64_t values) {
    if (stepsLeft_ == 0) throw BudgetExceeded(BudgetExceeded::Kind::STEPS);
    --stepsLeft_;
    ++stepsSpent();
    if (values > valuesLeft_) throw BudgetExceeded(BudgetExceeded::Kind::VALUES);
    valuesLeft_ -= values;
    if (++calls_ % kCallsPerClockRead == 0) checkClock();
  }
  // Steps more at once, building nothing: work one poll stands for, such as
  // a condition's comparisons past its first on one row.
  void spendSteps(std::uint64_t steps) {
    if (steps > stepsLeft_) {
      stepsLeft_ = 0;
      throw BudgetExceeded(BudgetExceeded::Kind::STEPS);
    }
    stepsLeft_ -= steps;
    stepsSpent() += steps;
  }
  // Raises BudgetExceeded when values more would pass the cap, spending
  // nothing: for a product refused before it is built.
  void require(std::uint64_t values) const {
    if (values > valuesLeft_) throw BudgetExceeded(BudgetExceeded::Kind::VALUES);
  }
  // The steps not spent yet.
  std::uint64_t stepsLeft() const { return stepsLeft_; }
  void checkClock() const {
    if (std::chrono::steady_clock::now() >= deadline_) {
      ++clockStops();
      throw BudgetExceeded(BudgetExceeded::Kind::CLOCK);
    }
  }

  // The steps every budget on this thread has spent: what the benchmarks
  // hold processor time against.
  static std::uint64_t& stepsSpent() {
    thread_local std::uint64_t spent = 0;
    return spent;
  }

  // How many times, on this thread, the clock ended work before its count
  // did: an evaluation's deadline, or a search's (the decision's). The
  // checker reads it to tell a run the safety net stopped, which it grades
  // not at all, from one the counts ended, which it grades the same on every
  // machine.
  static std::uint64_t& clockStops() {
    thread_local std::uint64_t stops = 0;
    return stops;
  }

  // The budget the evaluations on this thread poll; nullptr when none.
  static EvaluationBudget*& current() {
    thread_local EvaluationBudget* budget = nullptr;
    return budget;
  }

 private:
  static constexpr std::uint32_t kCallsPerClockRead = 1024;

  std::uint64_t stepsLeft_;
  std::uint64_t valuesLeft_;
  std::chrono::steady_clock::time_point deadline_;
  std::uint32_t calls_ = 0;
};

// Makes budget the current one for its scope, and the previous one again
// afterwards.
class BudgetScope {
 public:
  explicit BudgetScope(EvaluationBudget& budget) : previous_(EvaluationBudget::current()) {
    EvaluationBudget::current() = &budget;
  }
  BudgetScope(const BudgetScope&) = delete;
  BudgetScope& operator=(const BudgetScope&) = delete;
  ~BudgetScope() { EvaluationBudget::current() = previous_; }

 private:
  EvaluationBudget* previous_;
};

// What the row loops call, once a step: values more were built (0 for a step
// that builds nothing, such as a row passed over). Nothing happens without a
// budget.
inline void spendBudget(std::uint64_t values) {
  if (EvaluationBudget* budget = EvaluationBudget::current()) budget->spend(values);
}

// Steps more at once, building nothing: nothing happens without a budget.
inline void spendSteps(std::uint64_t steps) {
  if (EvaluationBudget* budget = EvaluationBudget::current()) budget->spendSteps(steps);
}

// What building values more at once needs: nothing happens without a budget.
inline void requireBudget(std::uint64_t values) {
  if (const EvaluationBudget* budget = EvaluationBudget::current()) budget->require(values);
}
