#pragma once

#include <memory>
#include <string>

namespace boost::asio {
class io_context;
}
class MetricsPage;

// The world node's small HTTP listener for operators: GET /metrics answers the page to a
// request that may see it, anything else 404. One request per connection, read within a few
// seconds and bounded in size, so that it costs the node little whoever connects.
class MetricsPort {
 public:
  MetricsPort(boost::asio::io_context& io, const MetricsPage& page);
  ~MetricsPort();
  MetricsPort(const MetricsPort&) = delete;
  MetricsPort& operator=(const MetricsPort&) = delete;

  bool start(const std::string& address, unsigned short port, std::string& error);
  unsigned short port() const;
  void stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
