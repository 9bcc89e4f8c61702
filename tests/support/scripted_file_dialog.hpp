// A file dialog that answers from a script of chosen paths and cancels, and remembers what it
// was asked: the title and the filters, name by name, and for a save dialog where it starts and
// the name it offers. Open and save dialogs take their answers from the one script, in order.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_dialog.hpp"

namespace test_support {

class ScriptedFileDialog final : public platform::FileDialog {
  public:
    // One filter as plain data, so calls compare with ==.
    using Filter = std::pair<std::string, std::vector<std::string>>;
    struct Call {
        std::string title;
        std::vector<Filter> filters;
        friend bool operator==(const Call&, const Call&) = default;
    };
    struct SaveCall {
        std::string title;
        std::filesystem::path start_folder;
        std::string default_name;
        std::vector<Filter> filters;
        friend bool operator==(const SaveCall&, const SaveCall&) = default;
    };

    ScriptedFileDialog& choose(std::filesystem::path path) {
        answers_.emplace_back(std::move(path));
        return *this;
    }
    ScriptedFileDialog& cancel() {
        answers_.emplace_back(std::optional<std::filesystem::path>());
        return *this;
    }
    // The dialog cannot be shown.
    ScriptedFileDialog& fail(std::string reason) {
        answers_.emplace_back(platform::DialogError{std::move(reason)});
        return *this;
    }

    [[nodiscard]] platform::DialogAnswer open(
        const std::string& title, std::span<const platform::FileFilter> filters) override {
        calls_.push_back({title, plain(filters)});
        return next_answer(title);
    }

    [[nodiscard]] platform::DialogAnswer save(
        const std::string& title, const std::filesystem::path& start_folder,
        const std::string& default_name, std::span<const platform::FileFilter> filters) override {
        save_calls_.push_back({title, start_folder, default_name, plain(filters)});
        return next_answer(title);
    }

    [[nodiscard]] std::filesystem::path pictures_folder() override { return pictures; }

    [[nodiscard]] const std::vector<Call>& calls() const { return calls_; }
    [[nodiscard]] const std::vector<SaveCall>& save_calls() const { return save_calls_; }
    [[nodiscard]] bool script_used_up() const { return answers_.empty(); }

    // What pictures_folder() gives.
    std::filesystem::path pictures = "/nonexistent/Obrazy";

  private:
    static std::vector<Filter> plain(std::span<const platform::FileFilter> filters) {
        std::vector<Filter> out;
        for (const auto& f : filters) {
            out.emplace_back(f.name, f.patterns);
        }
        return out;
    }

    platform::DialogAnswer next_answer(const std::string& title) {
        if (answers_.empty()) {
            ADD_FAILURE() << "file dialog \"" << title << "\" opened with no answer scripted";
            return std::optional<std::filesystem::path>();
        }
        auto answer = std::move(answers_.front());
        answers_.pop_front();
        return answer;
    }

    std::deque<platform::DialogAnswer> answers_;
    std::vector<Call> calls_;
    std::vector<SaveCall> save_calls_;
};

}  // namespace test_support
