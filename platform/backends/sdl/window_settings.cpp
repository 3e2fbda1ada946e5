#include "platform/backends/sdl/window_settings.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

constexpr int MAX_POSITION = 32767;

}  // namespace

WindowSettings parseWindowSettings(const std::string& text) {
  WindowSettings settings;
  std::istringstream lines(text);
  int x = 0, y = 0;
  bool haveX = false, haveY = false;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    const size_t equals = line.find('=');
    if (line.empty() || line[0] == '#' || equals == std::string::npos)
      continue;
    const std::string name = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    if (name == "size") {
      parseWindowSize(value, settings.width, settings.height);
    } else if (name == "x") {
      haveX = parseBoundedNumber(value, -MAX_POSITION, MAX_POSITION, x);
    } else if (name == "y") {
      haveY = parseBoundedNumber(value, -MAX_POSITION, MAX_POSITION, y);
    } else if (name == "fullscreen" && (value == "yes" || value == "no")) {
      settings.fullScreen = value == "yes";
    } else if (name == "scaling") {
      parseScaling(value, settings.scaling);
    }
  }
  if (haveX && haveY) {
    settings.havePosition = true;
    settings.x = x;
    settings.y = y;
  }
  return settings;
}

std::string formatWindowSettings(const WindowSettings& settings) {
  std::string text = "# The window of the flash-card programs, as it was last left.\n";
  if (settings.width > 0 && settings.height > 0)
    text += "size=" + std::to_string(settings.width) + "x" + std::to_string(settings.height) + "\n";
  if (settings.havePosition)
    text += "x=" + std::to_string(settings.x) + "\ny=" + std::to_string(settings.y) + "\n";
  text += std::string("fullscreen=") + (settings.fullScreen ? "yes" : "no") + "\n";
  text += std::string("scaling=") + scalingName(settings.scaling) + "\n";
  return text;
}

WindowSettings applyWindowChoice(WindowSettings settings, const WindowChoice& choice) {
  if (choice.fullScreen)
    settings.fullScreen = *choice.fullScreen;
  if (choice.width > 0 && choice.height > 0) {
    settings.width = choice.width;
    settings.height = choice.height;
    settings.fullScreen = choice.fullScreen.value_or(false);
  }
  if (choice.scaling)
    settings.scaling = *choice.scaling;
  return settings;
}

std::string windowSettingsPath() {
  std::filesystem::path folder;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
    folder = config;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    folder = std::filesystem::path(home) / ".config";
  } else {
    return {};
  }
  return (folder / SUITE_NAME / "window.conf").string();
}

WindowSettings loadWindowSettings(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return {};
  std::string text;
  char buffer[1024];
  // A settings file is a few lines; anything past 4 KiB is not one of ours.
  while (text.size() < 4096 && file.read(buffer, sizeof buffer).gcount() > 0)
    text.append(buffer, static_cast<size_t>(file.gcount()));
  return parseWindowSettings(text.substr(0, 4096));
}

bool saveWindowSettings(const std::string& path, const WindowSettings& settings) {
  if (path.empty())
    return false;
  std::error_code failed;
  const std::filesystem::path target(path);
  std::filesystem::create_directories(target.parent_path(), failed);
  const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
  const std::string text = formatWindowSettings(settings);
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr)
    return false;
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  written = std::fclose(file) == 0 && written;
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace platform
