#pragma once

#include <cstddef>
#include <optional>

#include "common/AsioBeast.h"

// Parses the requests of one connection, one after another, from the bytes read into its
// buffer, with the limits every part of a message has and the framing it must have. The header
// and the body have limits of their own; chunk lines and trailers only the buffer can bound, so
// the buffer has a limit too (without one, a trailer field past 64 KiB makes Beast throw). A
// framing that a proxy in front could read otherwise (a Transfer-Encoding other than chunked, a
// Content-Length beside one, a folded header line) is refused like a malformed one: a request
// on such a connection cannot be told from the one after it.
class RequestReader {
 public:
  static constexpr std::size_t kBodyLimit = 64 * 1024;
  static constexpr std::size_t kHeaderLimit = 16 * 1024;
  static constexpr std::size_t kBufferLimit = kHeaderLimit;

  using Request = boost::beast::http::request<boost::beast::http::string_body>;
  enum class Outcome { needMore, done, refused };

  RequestReader() { next(); }

  // Starts on the next request; the bytes already read past the last one are kept.
  void next();
  // Where the next read off the socket goes, and how much it brought.
  boost::asio::mutable_buffer prepare();
  void commit(std::size_t bytes) { buffer_.commit(bytes); }

  // Parses what has been read. After needMore, read more; after done, request() is whole;
  // after refused, answer refusal() and close the connection.
  Outcome parse();
  Request& request() { return parser_->get(); }
  // Whether this request's header has been read whole.
  bool headerDone() const { return parser_->is_header_done(); }
  int refusal() const { return refusal_; }

 private:
  Outcome refuse(int status);
  bool folded();
  bool plainFraming() const;
  void dropTrailer();

  boost::beast::flat_buffer buffer_{kBufferLimit};
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  int refusal_ = 0;
  std::size_t headerBytes_ = 0;  // of this request's header, parsed and gone from the buffer
  std::ptrdiff_t headerFields_ = 0;
  // How far the buffer has been looked through for folded lines, whether the byte there starts
  // a line, and whether the header's end has been seen.
  std::size_t scanned_ = 0;
  bool lineStart_ = false;
  bool headerEnded_ = false;
};
