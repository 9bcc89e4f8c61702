// What the workflow tests share: recorded textures, varied pictures written as real PNG files
// in a temporary folder, and a fixture that reads the log lines an operation added.
#pragma once

#include <stdlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/state/app_state.hpp"
#include "files/write/png_writer.hpp"
#include "platform/texture.hpp"
#include "stego_codec/carrier.hpp"
#include "stego_codec/envelope.hpp"
#include "stego_codec/packet.hpp"
#include "support/scripted_file_dialog.hpp"
#include "text/text_decode.hpp"

namespace test_support {

// Records every texture made and how many are still held.
class FakeTextures final : public platform::TextureFactory {
  public:
    struct Made {
        std::string name;
        base::PixelBuffer pixels;
    };

    platform::TextureHandle create(std::string_view name,
                                   const base::PixelBuffer& pixels) override {
        if (out_of_memory) {
            throw std::bad_alloc();
        }
        made.push_back({std::string(name), pixels});
        return std::make_unique<Texture>(live_, made.size(), pixels.width, pixels.height);
    }
    [[nodiscard]] std::uint32_t max_size() const override { return max_side; }
    [[nodiscard]] int live() const { return *live_; }

    std::vector<Made> made;
    std::uint32_t max_side = 16384;
    bool out_of_memory = false;

  private:
    class Texture final : public platform::Texture {
      public:
        Texture(std::shared_ptr<int> live, std::uint64_t id, std::uint32_t w, std::uint32_t h)
            : live_(std::move(live)), id_(id), w_(w), h_(h) {
            ++*live_;
        }
        ~Texture() override { --*live_; }
        [[nodiscard]] std::uint64_t id() const override { return id_; }
        [[nodiscard]] std::uint32_t width() const override { return w_; }
        [[nodiscard]] std::uint32_t height() const override { return h_; }

      private:
        std::shared_ptr<int> live_;
        std::uint64_t id_;
        std::uint32_t w_, h_;
    };
    std::shared_ptr<int> live_ = std::make_shared<int>(0);
};

// A varied picture; every pixel gets the given alpha.
inline base::PixelBuffer picture(std::uint32_t w, std::uint32_t h, std::uint8_t alpha = 255) {
    base::PixelBuffer p;
    p.width = w;
    p.height = h;
    p.data.resize(std::size_t{w} * h * 4);
    std::mt19937 gen(w * 31 + h);
    for (std::size_t i = 0; i < p.data.size(); ++i) {
        p.data[i] = i % 4 == 3 ? alpha : static_cast<std::uint8_t>(gen());
    }
    return p;
}

inline void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void write_png(const std::filesystem::path& path, const base::PixelBuffer& pixels) {
    const auto png = files::encode_png(pixels);
    ASSERT_FALSE(png.empty());
    write_bytes(path, {reinterpret_cast<const char*>(png.data()), png.size()});
}

// Not random, so test packets are repeatable; the envelope only needs bytes.
inline crypto::RandomResult counting_fill(std::span<std::uint8_t> out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    return {};
}

// cover with message hidden in it, sealed when a password is given, at the least iteration
// count the envelope accepts so each derivation costs a sixth of the program's own.
inline base::PixelBuffer with_message(const base::PixelBuffer& cover, std::string_view message,
                                      std::optional<std::string_view> password = std::nullopt) {
    const auto bytes = text::as_bytes(message);
    stego_codec::StegPacket packet;
    if (password) {
        auto sealed = stego_codec::detail::build_sealed_packet(
            bytes, *password, stego_codec::MIN_PBKDF2_ITERATIONS, counting_fill);
        EXPECT_TRUE(sealed.ok());
        packet = sealed ? std::move(sealed).value() : stego_codec::StegPacket{};
    } else {
        packet = stego_codec::build_plain_packet(bytes);
    }
    auto stego = stego_codec::embed_packet(cover, packet);
    EXPECT_TRUE(stego.ok()) << stego.error().text();
    return stego ? std::move(stego).value() : base::PixelBuffer{};
}

// A fresh state, a scripted dialog, recorded textures and an empty temporary folder.
class WorkflowTest : public ::testing::Test {
  protected:
    using Lines = std::vector<std::string>;

    void SetUp() override {
        std::string templ =
            (std::filesystem::temp_directory_path() / "lq_workflow_XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir_ = templ;
        // An unprivileged child must be able to reach the files.
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all |
                                               std::filesystem::perms::group_exec |
                                               std::filesystem::perms::others_exec);
        seen_ = state_.event_log.size();
    }
    void TearDown() override {
        namespace fs = std::filesystem;
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(dir_, ec)) {
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(dir_, ec);
    }

    // Log messages added since the last call, without their time stamps.
    Lines take_lines() {
        Lines out;
        for (; seen_ < state_.event_log.size(); ++seen_) {
            const std::string& line = state_.event_log[seen_].line;
            out.push_back(line.size() >= 11 ? line.substr(11) : line);
        }
        return out;
    }

    void expect_dialog(const std::string& title, app::DialogKind kind, const std::string& text) {
        ASSERT_TRUE(state_.pending_dialog.has_value());
        EXPECT_EQ(state_.pending_dialog->title, title);
        EXPECT_EQ(state_.pending_dialog->kind, kind);
        EXPECT_EQ(state_.pending_dialog->text, text);
    }

    std::filesystem::path dir_;
    app::AppState state_ = app::new_app_state();
    ScriptedFileDialog dialog_;
    FakeTextures textures_;
    std::size_t seen_ = 0;
};

}  // namespace test_support
