#include "python/binding/owner.h"

#include <utility>

namespace tamsket::python {
namespace {

struct HeldObject {
  Ref object;
  HeldObject* next_to_release = nullptr;
};

/// An array over a NumPy view of an array over a NumPy view... can form a chain of any length.
/// Releases that one release sets off wait their turn in a list, so that the stack stays flat.
void release(HeldObject* held) {
  thread_local HeldObject* waiting = nullptr;
  thread_local bool releasing = false;

  held->next_to_release = std::exchange(waiting, held);
  if (std::exchange(releasing, true)) return;
  while (waiting != nullptr) delete std::exchange(waiting, waiting->next_to_release);
  releasing = false;
}

}  // namespace

std::shared_ptr<const void> keep_alive(Ref object) {
  return {new HeldObject{.object = std::move(object)}, release};
}

}  // namespace tamsket::python
