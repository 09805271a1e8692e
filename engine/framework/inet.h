// Internet session and file (WinINet), and URL splitting.
//
//   CInternetSession session("Agent");       // preconfigured proxy settings
//   CInternetFile file;
//   if (session.OpenURL(url, 1, INTERNET_FLAG_TRANSFER_ASCII, &file)) file.Read(buf, 32);
//
// Both close their handles when destroyed.
#pragma once
#include <windows.h>
#include <wininet.h>

class CInternetFile {
 public:
  CInternetFile() : m_hFile(nullptr) {}
  ~CInternetFile() { Close(); }
  CInternetFile(const CInternetFile&) = delete;
  CInternetFile& operator=(const CInternetFile&) = delete;
  // Reads up to size bytes; returns the count, or -1 on a failed read.
  int Read(void* buf, DWORD size);
  void Close();

 private:
  friend class CInternetSession;
  HINTERNET m_hFile;
};

class CInternetSession {
 public:
  explicit CInternetSession(const char* agent);
  ~CInternetSession() { Close(); }
  CInternetSession(const CInternetSession&) = delete;
  CInternetSession& operator=(const CInternetSession&) = delete;
  BOOL OpenURL(const char* url, DWORD_PTR context, DWORD flags, CInternetFile* file);
  void Close();

 private:
  HINTERNET m_hSession;
};

// Splits url into its scheme and, bounded by their buffers, server and object
// path. FALSE when the URL cannot be parsed.
BOOL AfxParseURL(const char* url, INTERNET_SCHEME* scheme, char* server, DWORD serverSize,
                 char* object, DWORD objectSize);
