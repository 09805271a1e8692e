// A movie given by URL in the data file: probed through WinINet with the
// agent "MVL Product" from a small local HTTP server, then handed to the
// control; unreachable, file and unparsable locations are reported.
#include <winsock2.h>

#include <string>

#include "e2e.h"
#include "saver_fixture.h"
#include "screen_text.h"

namespace {

// Serves one body to every request and keeps the last request's head.
class HttpServer {
 public:
  explicit HttpServer(const std::string& body) : body_(body) {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    InitializeCriticalSection(&lock_);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int len = sizeof a;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    listen(listener_, 4);
    thread_ = CreateThread(nullptr, 0, Serve, this, 0, nullptr);
  }
  ~HttpServer() {
    closesocket(listener_);
    WaitForSingleObject(thread_, 5000);
    CloseHandle(thread_);
    DeleteCriticalSection(&lock_);
  }
  int port() const { return port_; }
  std::string LastRequest() {
    EnterCriticalSection(&lock_);
    std::string r = request_;
    LeaveCriticalSection(&lock_);
    return r;
  }
  int Requests() {
    EnterCriticalSection(&lock_);
    int n = count_;
    LeaveCriticalSection(&lock_);
    return n;
  }

 private:
  static DWORD WINAPI Serve(LPVOID p) {
    HttpServer* s = static_cast<HttpServer*>(p);
    for (;;) {
      SOCKET c = accept(s->listener_, nullptr, nullptr);
      if (c == INVALID_SOCKET) return 0;
      std::string head;
      char buf[512];
      while (head.find("\r\n\r\n") == std::string::npos) {
        int n = recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        head.append(buf, n);
      }
      EnterCriticalSection(&s->lock_);
      s->request_ = head;
      ++s->count_;
      LeaveCriticalSection(&s->lock_);
      std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: application/x-shockwave-flash\r\nContent-Length: " +
                          std::to_string(s->body_.size()) + "\r\n\r\n" + s->body_;
      send(c, reply.data(), static_cast<int>(reply.size()), 0);
      shutdown(c, SD_SEND);
      closesocket(c);
    }
  }
  std::string body_;
  SOCKET listener_;
  int port_ = 0;
  HANDLE thread_;
  CRITICAL_SECTION lock_;
  std::string request_;
  int count_ = 0;
};

bool SameBox(const saver::Box& a, const saver::Box& b) {
  return abs(a.left - b.left) <= 1 && abs(a.top - b.top) <= 1 && abs(a.right - b.right) <= 1 &&
         abs(a.bottom - b.bottom) <= 1;
}

}  // namespace

E2E_TEST(MovieUrlIsProbedThenGivenToTheControl) {
  HttpServer server(saver::MovieHeader(640, 480));
  saver::UseStandInControl();
  saver::Options o;
  o.movieLocation = "http://127.0.0.1:" + std::to_string(server.port()) + "/movies/night.swf";
  saver::Installed in = saver::Install("Url Saver", o, "");
  saver::Running s = saver::StartFullScreen(in);
  std::vector<std::string> puts = saver::LogLines("put 102 ");
  E2E_REQUIRE_EQ(puts.size(), 1u);
  E2E_EQ(puts[0], "put 102 bstr " + o.movieLocation);
  std::string req = server.LastRequest();
  E2E_CHECK(req.compare(0, 24, "GET /movies/night.swf HT") == 0) << req;
  E2E_CHECK(req.find("User-Agent: MVL Product\r\n") != std::string::npos) << req;
  s.Key(s.window, 'Q');
  E2E_CHECK(s.Ends());
}

E2E_TEST(LocationsThatCannotBeReadAreReported) {
  HttpServer server(saver::MovieHeader(640, 480));
  saver::UseStandInControl();
  // A file written where a file URL would point: it must still not be read.
  E2E_REQUIRE(e2e::WriteFileBytes("C:\\movie.swf", saver::MovieHeader(640, 480)));
  const std::string port = std::to_string(server.port());
  const std::string cases[] = {
      "http://127.0.0.1:1/unreachable.swf",  // nothing listens there
      "file:///C:/movie.swf",
      "not a location",
      "http://127.0.0.1:" + port,  // no object path
  };
  for (const std::string& location : cases) {
    saver::ClearLog();
    saver::Options o;
    o.movieLocation = location;
    saver::Installed in = saver::Install("Url Saver", o, "");
    e2e::Process p = e2e::Start(in.engine, "/s");
    HWND w = saver::FindSaverWindow(p.Id(), 10000);
    E2E_REQUIRE(w) << location;
    saver::Box want = saver::ExpectedTextBox("Could not find or access:", location, 0), got;
    E2E_CHECK(e2e::WaitFor([&] { return SameBox(got = saver::BrightBoxOnScreen(), want); }, 10000))
        << location << ": text at " << saver::BoxText(got) << ", expected " << saver::BoxText(want);
    E2E_CHECK(saver::ReadLog().empty()) << location << ": the control was created";
    e2e::PostKey(w, 'Q');
    E2E_CHECK(p.Wait(5000)) << location;
  }
  E2E_EQ(server.Requests(), 0);
}

int main(int argc, char** argv) { return e2e::RunAll(argc, argv); }
