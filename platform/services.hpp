#pragma once
// The phone services the game reaches through the engine, each an interface with a headless
// implementation. The engine journals every call before it forwards it, so tests and --trace see
// the same record whichever implementation a front end plugs in.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

enum class HapticKind { Selection, LightImpact, MediumImpact };
std::string_view to_string(HapticKind kind);

enum class DevicePlatform { Desktop, Android };

struct DeviceInfo {
    int screen_width = 1080;  ///< pixels
    int screen_height = 2340; ///< pixels
    float dpi = 400.0f;       ///< dots per inch; 0 when the device does not say
    DevicePlatform platform = DevicePlatform::Desktop;
};

class LogSink {
public:
    virtual ~LogSink() = default;
    /// One log line, exactly the game's text, without a trailing newline.
    virtual void write(std::string_view line) = 0;
};

/// Log lines to standard error, one per line, nothing added; control bytes other than tab
/// escaped as the trace writes them.
class StderrLogSink final : public LogSink {
public:
    void write(std::string_view line) override;
};

/// Log lines appended to a file, flushed after each line, control bytes escaped as on stderr.
class FileLogSink final : public LogSink {
public:
    /// Opens `path` for appending; throws std::runtime_error naming the path when it cannot.
    explicit FileLogSink(const std::string& path);
    ~FileLogSink() override;
    FileLogSink(const FileLogSink&) = delete;
    FileLogSink& operator=(const FileLogSink&) = delete;
    void write(std::string_view line) override;

private:
    std::FILE* file_;
};

class NullLogSink final : public LogSink {
public:
    void write(std::string_view) override {}
};

class AdService {
public:
    virtual ~AdService() = default;
    virtual void initialize(std::string_view game_id, bool test_mode) = 0;
    /// Asks for the default interstitial; returns at once, without a result.
    virtual void show_interstitial() = 0;
};

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    virtual void share(std::string_view subject, std::string_view text) = 0;
};

class Haptics {
public:
    virtual ~Haptics() = default;
    /// One pulse of `kind`; never falls back to a plain vibration.
    virtual void pulse(HapticKind kind) = 0;
};

class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    virtual void open(std::string_view url) = 0;
};

// Headless implementations: the journal entry the engine writes is the whole effect.
class HeadlessAds final : public AdService {
public:
    void initialize(std::string_view, bool) override {}
    void show_interstitial() override {}
};
class HeadlessShare final : public ShareSheet {
public:
    void share(std::string_view, std::string_view) override {}
};
class HeadlessHaptics final : public Haptics {
public:
    void pulse(HapticKind) override {}
};
class HeadlessLinks final : public LinkOpener {
public:
    void open(std::string_view) override {}
};

} // namespace platform
