#include "model/product.h"

#include "model/evaluation_budget.h"
#include "model/saturating.h"

Product::Product(std::string name, Schema schema, std::vector<Relation> factors)
    : name_(std::move(name)), schema_(std::move(schema)), factors_(std::move(factors)) {
  factorRows_.reserve(factors_.size());
  for (const Relation& factor : factors_) {
    spendBudget(0);
    factorRows_.push_back(generalRows(factor));
  }
}

Product::Product(std::string name, Schema schema, std::vector<Factor> factors)
    : name_(std::move(name)), schema_(std::move(schema)) {
  factors_.reserve(factors.size());
  factorRows_.reserve(factors.size());
  for (Factor& factor : factors) {
    spendBudget(0);
    factors_.push_back(std::move(factor.relation));
    factorRows_.push_back(factor.rows ? std::move(*factor.rows) : generalRows(factors_.back()));
  }
}

std::vector<Product::Factor> Product::takeFactors() && {
  std::vector<Factor> factors;
  factors.reserve(factors_.size());
  for (std::size_t k = 0; k < factors_.size(); ++k) {
    spendBudget(0);
    factors.push_back({std::move(factors_[k]), std::move(factorRows_[k])});
  }
  factors_.clear();
  factorRows_.clear();
  return factors;
}

std::uint64_t Product::rowCount() const {
  if (chosen_) return chosen_->rows;
  std::uint64_t count = 1;
  for (const Relation& factor : factors_) {
    spendBudget(0);
    count = saturatingTimes(count, factor.rowCount());
  }
  return count;
}

std::uint64_t Product::valueCount() const {
  if (chosen_) return chosen_->values;
  // Each row of a factor stands in as many product rows as the other
  // factors' counts multiply to: those before it (before) times those after
  // it (after[k + 1]). A count saturates only where no factor is empty, and
  // then so does the sum.
  const std::size_t n = factors_.size();
  std::vector<std::uint64_t> after(n + 1, 1);
  for (std::size_t k = n; k-- > 0;) {
    spendBudget(0);
    after[k] = saturatingTimes(after[k + 1], factors_[k].rowCount());
  }
  std::uint64_t values = 0;
  std::uint64_t before = 1;
  for (std::size_t k = 0; k < n; ++k) {
    spendBudget(0);
    const std::uint64_t others = saturatingTimes(before, after[k + 1]);
    values = saturatingPlus(values, saturatingTimes(factors_[k].valueCount(), others));
    before = saturatingTimes(before, factors_[k].rowCount());
  }
  return values;
}

std::uint64_t leastBytesToBuild(const Product& product) {
  return saturatingTimes(product.valueCount(), sizeof(Value));
}

std::size_t longestLine(const Product& product) {
  std::size_t sum = 0;
  for (const Relation& factor : product.factors()) sum += longestLine(factor) + 1;
  return sum;
}

ProductCursor::ProductCursor(const Product& product, const ChosenRows* chosen)
    : lists_(product.factorRows()), chosen_(chosen) {
  at_.resize(lists_.size());
  parts_.resize(lists_.size());
}

bool ProductCursor::next() {
  if (done_) return false;
  spendBudget(0);
  const std::size_t n = lists_.size();
  if (chosen_ != nullptr) {
    if (next_ == chosen_->rows) {
      done_ = true;
      return false;
    }
    chosen_->partsOf(next_++, lists_, parts_);
    return true;
  }
  std::size_t from = 0;  // the factors from here on start over
  if (started_) {
    // The last factor moves fastest; a factor that runs out starts over and
    // the one before it moves on.
    std::size_t k = n;
    while (k > 0) {
      --k;
      if (++at_[k] != lists_[k].end()) {
        parts_[k] = &*at_[k];
        from = k + 1;
        break;
      }
      if (k == 0) {
        done_ = true;
        return false;
      }
    }
  }
  started_ = true;
  for (std::size_t k = from; k < n; ++k) {
    at_[k] = lists_[k].begin();
    if (at_[k] == lists_[k].end()) {
      done_ = true;
      return false;
    }
    parts_[k] = &*at_[k];
  }
  return true;
}
