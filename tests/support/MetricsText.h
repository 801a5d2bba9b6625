#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// A page in Prometheus' text format (0.0.4), read the way a scraper would and checked against
// the format's rules: every line ends with a line feed; one HELP and one TYPE per family, the
// TYPE before its samples; each sample names its family (a histogram's with _bucket, _sum or
// _count); label values quoted with their escapes; a histogram's buckets ascend by le, count
// cumulatively and end with +Inf, which equals its _count, beside a _sum.
class MetricsText {
 public:
  struct Sample {
    std::string name;
    std::map<std::string, std::string> labels;
    double value = 0;
  };

  explicit MetricsText(const std::string& text) {
    if (!text.empty() && text.back() != '\n') {
      problem("the last line does not end with a line feed");
    }
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      read(line);
    }
    checkHistograms();
  }

  // What breaks the format, one line each; empty when the page is well formed.
  const std::string& problems() const { return problems_; }
  const std::vector<Sample>& samples() const { return samples_; }

  // The value of the sample with this name and exactly these labels.
  std::optional<double> value(const std::string& name,
                              const std::map<std::string, std::string>& labels = {}) const {
    for (const Sample& sample : samples_) {
      if (sample.name == name && sample.labels == labels) {
        return sample.value;
      }
    }
    return std::nullopt;
  }

  // Every value the label takes among the samples of this name.
  std::set<std::string> labelValues(const std::string& name, const std::string& label) const {
    std::set<std::string> values;
    for (const Sample& sample : samples_) {
      if (const auto found = sample.labels.find(label);
          sample.name == name && found != sample.labels.end()) {
        values.insert(found->second);
      }
    }
    return values;
  }

 private:
  void problem(const std::string& what) { problems_ += what + "\n"; }

  void read(const std::string& line) {
    static const std::regex kMeta(R"(# (HELP|TYPE) ([a-zA-Z_:][a-zA-Z0-9_:]*) (.*))");
    static const std::regex kSample(R"(([a-zA-Z_:][a-zA-Z0-9_:]*)(\{(.*)\})? (\S+))");
    std::smatch parts;
    if (line.empty() ||
        (line[0] == '#' && !line.starts_with("# HELP ") && !line.starts_with("# TYPE "))) {
      return;
    }
    if (line[0] == '#') {
      if (!std::regex_match(line, parts, kMeta)) {
        problem("bad HELP or TYPE line: " + line);
        return;
      }
      const std::string name = parts[2];
      if (parts[1] == "HELP") {
        if (!helped_.insert(name).second) {
          problem("a second HELP for " + name);
        }
        return;
      }
      const std::string type = parts[3];
      if (type != "counter" && type != "gauge" && type != "histogram" && type != "summary" &&
          type != "untyped") {
        problem("unknown type " + type + " of " + name);
      }
      if (!types_.emplace(name, type).second) {
        problem("a second TYPE for " + name);
      }
      if (sampled_.contains(name)) {
        problem("the TYPE of " + name + " after its samples");
      }
      return;
    }
    if (!std::regex_match(line, parts, kSample)) {
      problem("bad sample line: " + line);
      return;
    }
    Sample sample{parts[1], {}, 0};
    if (parts[2].matched && !readLabels(parts[3], sample.labels)) {
      problem("bad labels: " + line);
      return;
    }
    const std::string value = parts[4];
    char* end = nullptr;
    sample.value = value == "+Inf"   ? HUGE_VAL
                   : value == "-Inf" ? -HUGE_VAL
                                     : std::strtod(value.c_str(), &end);
    if (end && *end != '\0') {
      problem("bad value: " + line);
    }
    const std::string family = familyOf(sample.name);
    if (!types_.contains(family)) {
      problem("a sample of " + sample.name + " with no TYPE before it");
    }
    sampled_.insert(family);
    samples_.push_back(std::move(sample));
  }

  // The family a sample belongs to: its own name, or a histogram's with the suffix cut off.
  std::string familyOf(const std::string& name) const {
    for (const char* suffix : {"_bucket", "_sum", "_count"}) {
      const std::string cut = name.substr(0, name.size() - std::string(suffix).size());
      if (name.ends_with(suffix) && types_.contains(cut) && types_.at(cut) == "histogram") {
        return cut;
      }
    }
    return name;
  }

  static bool readLabels(const std::string& text, std::map<std::string, std::string>& labels) {
    static const std::regex kLabel(
        R"re(([a-zA-Z_][a-zA-Z0-9_]*)="((?:[^"\\\n]|\\[\\"n])*)"(,|$))re");
    auto at = text.cbegin();
    std::smatch parts;
    while (at != text.cend()) {
      if (!std::regex_search(at, text.cend(), parts, kLabel,
                             std::regex_constants::match_continuous)) {
        return false;
      }
      std::string value;
      const std::string raw = parts[2];
      for (std::size_t i = 0; i < raw.size(); ++i) {
        value += raw[i] != '\\' ? raw[i] : raw[++i] == 'n' ? '\n' : raw[i];
      }
      if (!labels.emplace(parts[1], value).second) {
        return false;
      }
      at = parts[0].second;
    }
    return true;
  }

  void checkHistograms() {
    for (const auto& [family, type] : types_) {
      if (type != "histogram") {
        continue;
      }
      // The buckets of each set of labels but le, in the order listed.
      std::map<std::map<std::string, std::string>, std::vector<std::pair<double, double>>> series;
      for (const Sample& sample : samples_) {
        if (sample.name != family + "_bucket") {
          continue;
        }
        auto labels = sample.labels;
        const auto le = labels.find("le");
        if (le == labels.end()) {
          problem(family + ": a bucket without le");
          continue;
        }
        const double bound =
            le->second == "+Inf" ? HUGE_VAL : std::strtod(le->second.c_str(), nullptr);
        labels.erase(le);
        series[labels].emplace_back(bound, sample.value);
      }
      for (const auto& [labels, buckets] : series) {
        for (std::size_t i = 1; i < buckets.size(); ++i) {
          if (buckets[i].first <= buckets[i - 1].first ||
              buckets[i].second < buckets[i - 1].second) {
            problem(family + ": buckets not ascending and cumulative");
          }
        }
        if (buckets.back().first != HUGE_VAL) {
          problem(family + ": no +Inf bucket last");
        }
        if (value(family + "_count", labels) != buckets.back().second) {
          problem(family + ": _count differs from the +Inf bucket");
        }
        if (!value(family + "_sum", labels)) {
          problem(family + ": no _sum");
        }
      }
    }
  }

  std::vector<Sample> samples_;
  std::map<std::string, std::string> types_;
  std::set<std::string> helped_;
  std::set<std::string> sampled_;
  std::string problems_;
};
