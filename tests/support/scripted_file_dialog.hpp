// A file dialog that answers from a script of chosen paths and cancels, and remembers what it
// was asked: the title and the filters, name by name.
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
        Call call{title, {}};
        for (const auto& f : filters) {
            call.filters.emplace_back(f.name, f.patterns);
        }
        calls_.push_back(std::move(call));
        if (answers_.empty()) {
            ADD_FAILURE() << "file dialog \"" << title << "\" opened with no answer scripted";
            return std::optional<std::filesystem::path>();
        }
        auto answer = std::move(answers_.front());
        answers_.pop_front();
        return answer;
    }

    [[nodiscard]] const std::vector<Call>& calls() const { return calls_; }
    [[nodiscard]] bool script_used_up() const { return answers_.empty(); }

  private:
    std::deque<platform::DialogAnswer> answers_;
    std::vector<Call> calls_;
};

}  // namespace test_support
