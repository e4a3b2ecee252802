// One answer decided against the references of its exercise: each decision
// made once, when first needed, and searched further only when a larger
// size is asked for; and the reference the answer is nearest, which its
// grade names and its counterexamples, hints and repairs aim at.
//
// The nearest reference: one the decision finds the answer right against
// (proved before up to a size, a larger size first); else one it could not
// decide against (nothing shows the answer differs from it); else, the
// answer being wrong against each, the one it agrees with on the most of
// the databases the decision showed (each reference's smallest database
// that tells it from the answer), then the one with the fewest rows
// differing on them (missing and in excess, counted as the exercise counts
// rows); the first of the sheet among equals.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "check/decide/decide.h"
#include "check/decide/prepared_exercise.h"
#include "ops/tree_query.h"

class AnswerDecisions {
 public:
  // answer is made against exercise.headers(); both must outlive this.
  AnswerDecisions(const PreparedExercise& exercise, const TreeQuery& answer,
                  const DecideOptions& options);

  // The decision against reference r, every size up to rows searched (at
  // least the options' rows): see Decider::upTo.
  const Decision& against(std::size_t r, std::size_t rows);
  const Decision& against(std::size_t r) { return against(r, options_.rows); }

  // The nearest reference (see above): the first reference's decision is
  // made, and the others' where it does not prove the answer right.
  std::size_t nearest();

 private:
  Decider& decider(std::size_t r);

  const PreparedExercise& exercise_;
  const TreeQuery& answer_;
  DecideOptions options_;
  // By reference: its decider, once made.
  std::vector<std::optional<Decider>> deciders_;
  std::optional<std::size_t> nearest_;
  // A reference that does not read on the allowed tables is never decided.
  Decision undecided_;
};
