/*
 * Keeps the pointers in one heap block that starts at 4 slots and doubles when full (4, 8, 16),
 * shifting later entries down on removal so that indices stay contiguous.
 */
#include "ptr_array.h"

int CPtrArray::Add(void* p) {
  if (m_size == m_capacity) {
    int cap = m_capacity ? m_capacity * 2 : 4;
    SIZE_T bytes = static_cast<SIZE_T>(cap) * sizeof(void*);
    void* grown = m_data ? ::HeapReAlloc(::GetProcessHeap(), 0, m_data, bytes)
                         : ::HeapAlloc(::GetProcessHeap(), 0, bytes);
    // A failed reallocation leaves the old block valid, so existing entries survive.
    if (!grown) return -1;
    m_data = static_cast<void**>(grown);
    m_capacity = cap;
  }
  m_data[m_size] = p;
  return m_size++;
}

void CPtrArray::RemoveAt(int i) {
  if (i < 0 || i >= m_size) return;
  for (int j = i + 1; j < m_size; ++j) m_data[j - 1] = m_data[j];
  --m_size;
}

void CPtrArray::RemoveAll() {
  if (m_data) ::HeapFree(::GetProcessHeap(), 0, m_data);
  m_data = nullptr;
  m_size = m_capacity = 0;
}
