// The screen that headless windows pretend to be on: one monitor of 1920 x 1080 pixels at
// 96 dots per inch, the size the default window positions and the system metrics assume.
#pragma once

namespace tovex::platform::user {

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

}  // namespace tovex::platform::user
