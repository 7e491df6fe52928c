// An owned list of object pointers, as the business objects keep their
// children: the list frees each item (through its virtual destructor) when
// it is emptied or destroyed; an index outside the list raises EListError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/Exception.h"

namespace qv::business {

// The range error of the business objects' lists: "List index out of bounds (n)".
[[noreturn]] inline void ListIndexError(int64_t index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

template <typename T>
class TObjectList {
 public:
  TObjectList() = default;
  ~TObjectList() { Clear(); }
  TObjectList(const TObjectList&) = delete;
  TObjectList& operator=(const TObjectList&) = delete;

  // Takes ownership of item (which may be null).
  void Add(T* item) { items_.push_back(item); }
  void Insert(size_t index, T* item) {
    if (index > items_.size()) RangeError(index);
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), item);
  }
  T* operator[](size_t index) const { return Items(index); }
  T* Items(size_t index) const {
    if (index >= items_.size()) RangeError(index);
    return items_[index];
  }
  // Items for a signed index, as the collections' getters take it: a
  // negative index raises the same range error.
  T* At(int64_t index) const {
    if (index < 0) ListIndexError(index);
    return Items(static_cast<size_t>(index));
  }
  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  // Frees the item at index and removes it.
  void Delete(size_t index) {
    T* item = Items(index);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    delete item;
  }
  // Removes the item at index without freeing it; the caller owns it.
  T* Extract(size_t index) {
    T* item = Items(index);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    return item;
  }
  // Frees every item and empties the list; returns how many entries it held.
  int Clear() {
    const int n = Count();
    std::vector<T*> items;
    items.swap(items_);
    for (T* item : items) delete item;
    return n;
  }
  typename std::vector<T*>::const_iterator begin() const { return items_.begin(); }
  typename std::vector<T*>::const_iterator end() const { return items_.end(); }

 private:
  [[noreturn]] static void RangeError(size_t index) { ListIndexError(static_cast<int64_t>(index)); }
  std::vector<T*> items_;
};

}  // namespace qv::business
