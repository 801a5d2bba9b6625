#pragma once

#include <string>

// Script lines for rewarded videos.
struct AdLines {
  // Watches a video started by a control: the first tap loads, the second shows it. A load
  // takes 0.3 s of real time: loadWait is game time that covers it at the run's pace.
  static std::string watch(const std::string& control, const std::string& loadWait = "1") {
    return "tap " + control +
           "\n"
           "until Canvas/通用信息组件/topDownSuccess 正在加载广告 10\n"
           "wait " +
           loadWait + "\ntap " + control + "\n" + playThrough();
  }
  // Lines for the video just shown: it plays to the end and is closed.
  static std::string playThrough() {
    return "active AdVideo\n"
           "until AdVideo/countdown ^0$ 10\n"
           "wait 0.1\n"
           "tap AdVideo/close\n"
           "wait 0.1\n";
  }
};
