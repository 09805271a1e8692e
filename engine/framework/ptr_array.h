// CPtrArray: a growable array of pointers on the process heap (no exceptions,
// no standard containers). It does not own what the pointers point to.
//
//   CPtrArray a; a.Add(p); for (int i = 0; i < a.GetSize(); ++i) use(a[i]); a.RemoveAt(0);
#pragma once
#include <windows.h>

class CPtrArray {
 public:
  CPtrArray() : m_data(nullptr), m_size(0), m_capacity(0) {}
  ~CPtrArray() { RemoveAll(); }
  CPtrArray(const CPtrArray&) = delete;
  CPtrArray& operator=(const CPtrArray&) = delete;

  int GetSize() const { return m_size; }
  BOOL IsEmpty() const { return m_size == 0; }
  void* operator[](int i) const { return m_data[i]; }
  // Appends p; returns its index, or -1 when memory ran out.
  int Add(void* p);
  void RemoveAt(int i);
  void RemoveAll();

 private:
  void** m_data;
  int m_size;
  int m_capacity;
};
