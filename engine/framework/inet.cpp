// WinINet wrappers.
#include "inet.h"

int CInternetFile::Read(void* buf, DWORD size) {
  DWORD got = 0;
  // A return of 0 means the end of the data, which callers must tell apart from the -1 of a
  // failure.
  if (!m_hFile || !::InternetReadFile(m_hFile, buf, size, &got)) return -1;
  return static_cast<int>(got);
}

void CInternetFile::Close() {
  if (m_hFile) ::InternetCloseHandle(m_hFile);
  // Makes a second Close, such as the destructor's, do nothing.
  m_hFile = nullptr;
}

CInternetSession::CInternetSession(const char* agent)
    : m_hSession(::InternetOpenA(agent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)) {}

BOOL CInternetSession::OpenURL(const char* url, DWORD_PTR context, DWORD flags, CInternetFile* file) {
  if (!m_hSession || !file) return FALSE;
  // Reusing a file object would otherwise lose its previous handle. A failed open therefore leaves
  // the file closed.
  file->Close();
  file->m_hFile = ::InternetOpenUrlA(m_hSession, url, nullptr, 0, flags, context);
  return file->m_hFile != nullptr;
}

void CInternetSession::Close() {
  if (m_hSession) ::InternetCloseHandle(m_hSession);
  m_hSession = nullptr;
}

BOOL AfxParseURL(const char* url, INTERNET_SCHEME* scheme, char* server, DWORD serverSize,
                 char* object, DWORD objectSize) {
  // Zero sizes are refused because the terminators written below need one byte in each buffer.
  if (!url || !*url || serverSize == 0 || objectSize == 0) return FALSE;
  URL_COMPONENTSA parts = {};
  parts.dwStructSize = sizeof parts;
  // Supplying buffers makes InternetCrackUrlA copy the parts out; one that does not fit makes the
  // call fail.
  parts.lpszHostName = server;
  parts.dwHostNameLength = serverSize;
  parts.lpszUrlPath = object;
  parts.dwUrlPathLength = objectSize;
  server[0] = object[0] = '\0';
  if (!::InternetCrackUrlA(url, 0, 0, &parts)) {
    server[0] = object[0] = '\0';
    return FALSE;
  }
  *scheme = parts.nScheme;
  return TRUE;
}
