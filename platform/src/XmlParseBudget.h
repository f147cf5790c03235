#pragma once
// A bound on the memory of one parse. The parser the reader uses is the platform's own copy, linked in privately, so
// its allocation functions are the platform's alone: they are installed once, and while a ParseBudget is active on a
// thread, what the parser allocates on that thread is counted against it, and the allocation that would pass it
// fails, which ends the parse. Elsewhere (no budget active, or another thread) they are plain malloc and free.
#include <cstddef>

namespace gantry::xmldetail {

class ParseBudget {
 public:
  // Active on this thread from construction to destruction; a budget made inside another replaces it meanwhile.
  explicit ParseBudget(std::size_t bytes);
  ~ParseBudget();
  ParseBudget(const ParseBudget&) = delete;
  ParseBudget& operator=(const ParseBudget&) = delete;

  // True once an allocation was refused for want of budget.
  [[nodiscard]] bool Spent() const { return m_spent; }
  // The bytes allocated against the budget so far.
  [[nodiscard]] std::size_t Used() const { return m_bytes - m_remaining; }

  // Counts `size` bytes against the budget; false (and Spent) when they do not fit.
  [[nodiscard]] bool Take(std::size_t size);

 private:
  std::size_t m_bytes;
  std::size_t m_remaining;
  bool m_spent = false;
  ParseBudget* m_outer;
};

}  // namespace gantry::xmldetail
