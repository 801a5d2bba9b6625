// Requests framed so that the server could misread them, or larger in some part than any
// request needs, sent as raw bytes over loopback. Each is answered once with a 4xx and its
// connection closed, so the request pipelined behind it is never answered.
#include <gtest/gtest.h>

#include <string>

#include "server/RawExchange.h"
#include "support/ScopedServer.h"

namespace {

// Goes straight behind the request under test, so whether it gets an answer tells if the server
// went on reading requests from that connection.
const std::string kNext = "GET /health HTTP/1.1\r\nHost: x\r\n\r\n";
// Asks for the connection to be closed after its answer, so it has to come last: nothing pipelined
// behind it would be answered.
const std::string kLast = "GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";

// The search moves on by one character after a match, not by the length of part, so overlapping
// matches count too: "aa" is found twice in "aaa". The status-line prefixes searched for here
// cannot overlap themselves.
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

// The header section is already ended here, so rest starts with the first chunk's size line and
// brings its own line ends, last chunk and trailer. Nothing is checked or added, which lets a case
// stop short or break the framing.
std::string chunkedPost(const std::string& rest) {
  return "POST /login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" + rest;
}

}  // namespace

TEST(GameServerFraming, RefusesAndClosesOnMalformedOversizedOrAmbiguousRequests) {
  ScopedServer server;
  struct Case {
    const char* what;
    std::string bytes;
    int status;
  };
  // One run serves the target, header and chunk extension cases. Each must exceed its limit by
  // this run alone, so a shorter one could turn an expected 413 into another answer.
  const std::string big(20000, 'a');
  // The body limit is 65,536 bytes: 0x10001 is 65,537, and 0x8000 + 0x8001 is 32,768 + 32,769,
  // again one byte over, though neither chunk is too large alone. Both cases end at a size line,
  // so the refusal has to come before that chunk's data. The size 10000000000000000 is 2^64; held
  // in 64 bits it would wrap to 0 and pass for the last chunk.
  const Case cases[] = {
      {"trailer of 65,535 bytes", chunkedPost("0\r\nX: " + std::string(65535, 'a') + "\r\n\r\n"),
       413},
      {"trailer of many fields",
       chunkedPost("0\r\n" +
                   [] {
                     // Each field is only six bytes, but 4000 of them make 24,000, so the trailer
                     // has to be limited as a whole and not just field by field.
                     std::string fields;
                     for (int i = 0; i < 4000; ++i) {
                       fields += "X: a\r\n";
                     }
                     return fields + "\r\n";
                   }()),
       413},
      {"chunk extension longer than a header", chunkedPost("1;e=" + big + "\r\na\r\n0\r\n\r\n"),
       413},
      {"last chunk's extension longer than a header", chunkedPost("0;e=" + big + "\r\n\r\n"), 413},
      {"chunk size past 64 bits", chunkedPost("10000000000000000\r\n"), 400},
      {"chunk over the body limit", chunkedPost("10001\r\n"), 413},
      {"chunks summing over the body limit",
       chunkedPost("8000\r\n" + std::string(0x8000, 'a') + "\r\n8001\r\n"), 413},
      {"chunk size not hex", chunkedPost("zz\r\na\r\n0\r\n\r\n"), 400},
      {"chunk data longer than its size", chunkedPost("1\r\nab\r\n0\r\n\r\n"), 400},
      {"bad chunk extension", chunkedPost("1;=x\r\na\r\n0\r\n\r\n"), 400},
      {"bad trailer field", chunkedPost("0\r\nX Y: a\r\n\r\n"), 400},
      {"target longer than a header", "GET /" + big + " HTTP/1.1\r\nHost: x\r\n\r\n", 413},
      {"no version", "GET /health\r\nHost: x\r\n\r\n", 400},
      {"bad method", "G@T /health HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"header longer than its limit", "GET /health HTTP/1.1\r\nX: " + big + "\r\n\r\n", 413},
      {"bad header name", "GET /health HTTP/1.1\r\nX Y: a\r\n\r\n", 400},
      {"Content-Length not a number",
       "POST /login HTTP/1.1\r\nHost: x\r\nContent-Length: 1x\r\n\r\n", 400},
      {"two Content-Lengths",
       "POST /login HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n", 400},
      {"Content-Length over the body limit",
       "POST /login HTTP/1.1\r\nHost: x\r\nContent-Length: 70000\r\n\r\n", 413},
      {"Transfer-Encoding chunked, identity",
       "POST /login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked, identity\r\n\r\n"
       "0\r\n\r\n",
       400},
      {"Transfer-Encoding identity", "POST /login HTTP/1.1\r\nTransfer-Encoding: identity\r\n\r\n",
       400},
      {"Transfer-Encoding gzip, chunked",
       "POST /login HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", 400},
      {"Transfer-Encoding identity then chunked",
       "POST /login HTTP/1.1\r\nTransfer-Encoding: identity\r\nTransfer-Encoding: chunked\r\n\r\n"
       "0\r\n\r\n",
       400},
      {"Transfer-Encoding chunked twice",
       "POST /login HTTP/1.1\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n"
       "0\r\n\r\n",
       400},
      {"Content-Length beside Transfer-Encoding identity",
       "POST /login HTTP/1.1\r\nTransfer-Encoding: identity\r\nContent-Length: 2\r\n\r\n{}", 400},
      {"Content-Length before Transfer-Encoding chunked",
       "POST /login HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       400},
      {"Content-Length after Transfer-Encoding chunked",
       "POST /login HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n0\r\n\r\n",
       400},
      {"folded with a space", "GET /health HTTP/1.1\r\nHost: x\r\nX-A: a\r\n b\r\n\r\n", 400},
      {"folded with a tab", "GET /health HTTP/1.1\r\nX-A: a\r\n\tb\r\nHost: x\r\n\r\n", 400},
      {"folded after an empty value", "GET /health HTTP/1.1\r\nX-A:\r\n b\r\n\r\n", 400},
      {"folded Transfer-Encoding",
       "POST /login HTTP/1.1\r\nTransfer-Encoding: chunked\r\n , identity\r\n\r\n0\r\n\r\n", 400},
      {"folded first header line", "GET /health HTTP/1.1\r\n Host: x\r\n\r\n", 400},
  };
  for (const Case& c : cases) {
    RawReply reply = rawExchange(server.port(), c.bytes + kNext);
    // With position 0, rfind can match only at the very start, which makes this a prefix test. An
    // empty reply gives npos and fails, and substr(0, 200) is still valid on it.
    EXPECT_EQ(reply.bytes.rfind("HTTP/1.1 " + std::to_string(c.status), 0), 0u)
        << c.what << ": " << reply.bytes.substr(0, 200);
    // The space after the version limits the match to status lines: a request line has a line
    // break there, so one quoted in a reply would not count.
    EXPECT_EQ(count(reply.bytes, "HTTP/1.1 "), 1u) << c.what;
    EXPECT_TRUE(reply.closed) << c.what;
  }
  // A refusal may cost only its own connection, so the server that took the whole table must still
  // serve.
  EXPECT_EQ(server.get("/health").status, 200);
}

TEST(GameServerFraming, PlainChunkedRequestsAreServedAndKeepTheConnection) {
  ScopedServer server;
  // Stops after the header name, so each case supplies the coding, the end of the header section
  // and the chunks.
  const std::string get = "GET /health HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: ";
  const std::pair<const char*, std::string> cases[] = {
      {"chunked", get + "chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n"},
      {"upper case", get + "CHUNKED\r\n\r\n2\r\n{}\r\n0\r\n\r\n"},
      {"extensions and a trailer",
       get + "chunked\r\n\r\n2;a=1;b=\"x y\"\r\n{}\r\n0;c\r\nX-T: 1\r\n\r\n"},
      {"a trailer just within the limit",
       get + "chunked\r\n\r\n0\r\nX-T: " + std::string(15000, 'a') + "\r\n\r\n"},
      {"the largest body in many chunks", get + "chunked\r\n\r\n" +
                                              [] {
                                                std::string chunks;
                                                // Sixteen chunks of 0x1000 bytes make 0x10000, or
                                                // 65,536: exactly the body limit, and one byte less
                                                // than the sums refused in the test above.
                                                for (int i = 0; i < 16; ++i) {
                                                  chunks += "1000\r\n" + std::string(0x1000, ' ') +
                                                            "\r\n";
                                                }
                                                return chunks + "0\r\n\r\n";
                                              }()},
  };
  for (const auto& [what, bytes] : cases) {
    // The three answers are for the chunked request, kNext and kLast. If the end of the chunked
    // body were misjudged, its leftover bytes would run into kNext and the count would drop.
    RawReply reply = rawExchange(server.port(), bytes + kNext + kLast);
    EXPECT_EQ(count(reply.bytes, "HTTP/1.1 200"), 3u) << what << ": " << reply.bytes.substr(0, 200);
  }
}

TEST(GameServerFraming, TrailerFieldsNeverStandForHeaderFields) {
  ScopedServer server;
  std::string token = server.newPlayer("alice", "青云子");
  const std::string body = R"({"level":-1,"hasExp":0})";
  // Both arguments are pasted in as they stand, so each is either empty or whole lines with their
  // line ends. The result is the "code" in the JSON body, not the HTTP status; an object without
  // one gives 0, which matches neither expectation.
  auto upload = [&](const std::string& header, const std::string& trailer) {
    std::string bytes = "POST /system/user/sumExp HTTP/1.1\r\nHost: x\r\n" + header +
                        "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n" + "17\r\n" +
                        body + "\r\n0\r\n" + trailer + "\r\n";
    std::string reply = rawExchange(server.port(), bytes).bytes;
    return nlohmann::json::parse(reply.substr(reply.find("\r\n\r\n") + 4), nullptr, false)
        .value("code", 0);
  };
  // The chunk size above is written by hand as hex 17, or 23 bytes. If the body is edited, this
  // stops the test before a wrong size spoils the framing.
  ASSERT_EQ(body.size(), 0x17u);
  const std::string authorization = "Authorization: Bearer " + token + "\r\n";
  // Shows first that the token and the upload are good, so the 401 below can only come from where
  // the line stands.
  EXPECT_EQ(upload(authorization, ""), 200);
  EXPECT_EQ(upload("", authorization), 401);
}
