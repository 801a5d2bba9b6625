#include "game/RequestReader.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace beast = boost::beast;
namespace http = beast::http;

void RequestReader::next() {
  parser_.emplace();
  parser_->body_limit(kBodyLimit);
  // The header's limit is kept here, counted from its first byte however the bytes arrive;
  // Beast's counts from where it resumes.
  parser_->header_limit(kHeaderLimit + 1);
  refusal_ = 0;
  headerBytes_ = 0;
  headerFields_ = 0;
  scanned_ = 0;
  lineStart_ = false;
  headerEnded_ = false;
}

boost::asio::mutable_buffer RequestReader::prepare() {
  return buffer_.prepare(beast::read_size(buffer_, kBufferLimit));
}

RequestReader::Outcome RequestReader::parse() {
  while (buffer_.size() > 0 && !parser_->is_done()) {
    bool inHeader = !parser_->is_header_done();
    if (inHeader && folded()) {
      return refuse(400);
    }
    beast::error_code ec;
    std::size_t used = parser_->put(buffer_.data(), ec);
    buffer_.consume(used);
    scanned_ -= std::min(scanned_, used);
    if (ec && ec != http::error::need_more) {
      return refuse(ec == http::error::body_limit ? 413 : 400);
    }
    if (inHeader) {
      headerBytes_ += used;
      if (!parser_->is_header_done()) {
        // Whatever is buffered belongs to the header too.
        if (headerBytes_ + buffer_.size() >= kHeaderLimit) {
          return refuse(413);
        }
      } else if (headerBytes_ > kHeaderLimit) {
        return refuse(413);
      } else if (!plainFraming()) {
        return refuse(400);
      } else {
        headerFields_ = std::distance(request().begin(), request().end());
      }
    }
    if (ec || used == 0) {
      break;
    }
  }
  if (parser_->is_done()) {
    dropTrailer();
    return Outcome::done;
  }
  // What is left is one line of a chunk or the trailer, longer than any request needs.
  return buffer_.size() < buffer_.max_size() ? Outcome::needMore : refuse(413);
}

RequestReader::Outcome RequestReader::refuse(int status) {
  refusal_ = status;
  return Outcome::refused;
}

// Beast adds a trailer's fields to the header's; the routes see the header's alone, since a
// proxy checks those and may pass a trailer on unread.
void RequestReader::dropTrailer() {
  auto field = request().begin();
  std::advance(field, headerFields_);
  while (field != request().end()) {
    field = request().erase(field);
  }
}

// Whether a header line read so far starts with a space or a tab. Beast joins such a line to
// the field before it, where another reader may take it for a field of its own or refuse it.
bool RequestReader::folded() {
  std::string_view bytes(static_cast<const char*>(buffer_.data().data()), buffer_.size());
  for (; scanned_ < bytes.size() && !headerEnded_; ++scanned_) {
    char c = bytes[scanned_];
    if (lineStart_ && (c == ' ' || c == '\t')) {
      return true;
    }
    headerEnded_ = lineStart_ && (c == '\r' || c == '\n');
    lineStart_ = c == '\n';
  }
  return false;
}

// One Transfer-Encoding, exactly chunked, and no Content-Length beside it; or none at all.
bool RequestReader::plainFraming() const {
  const auto& header = parser_->get();
  std::size_t codings = header.count(http::field::transfer_encoding);
  if (codings == 0) {
    return true;
  }
  return codings == 1 && header.count(http::field::content_length) == 0 &&
         beast::iequals(header[http::field::transfer_encoding], "chunked");
}
