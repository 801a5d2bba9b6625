#pragma once

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/TempFolder.h"

// protoc over Message.proto: an encoder and decoder independent of ours, to check bodies.
class Protoc {
 public:
  // The text form of a Message body, as protoc --decode prints it (non-ASCII as octal escapes).
  static std::string decode(const std::string& body) { return run("--decode=Message", body); }
  // The body protoc --encode makes of a Message's text form.
  static std::string encode(const std::string& text) { return run("--encode=Message", text); }

 private:
  static std::string run(const std::string& mode, const std::string& input) {
    const TempFolder folder("lingqi-protoc");
    const std::string file = (folder / "input").string();
    std::ofstream(file, std::ios::binary) << input;
    const std::string command = std::string(LINGQI_PROTOC) + " " + mode + " -I " +
                                LINGQI_PROTO_DIR + " " + LINGQI_PROTO_DIR + "/Message.proto < " +
                                file;
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      std::array<char, 4096> chunk{};
      std::size_t count = 0;
      while ((count = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
        output.append(chunk.data(), count);
      }
      pclose(pipe);
    }
    return output;
  }
};
