// The hide both programs run. Its refusals are worded once, here.
#include "ops/hide.hpp"

#include <new>
#include <span>
#include <system_error>
#include <vector>

#include "files/cover_bands.hpp"
#include "files/format.hpp"
#include "files/long_path.hpp"
#include "files/output_file.hpp"
#include "stego_codec/stego_codec.hpp"
#include "text/text_file.hpp"

namespace ops {

namespace fs = std::filesystem;
using stego_codec::Result;

std::string error_line(const HideError& error) {
    struct Line {
        std::string operator()(const EmptyText&) const {
            return "Nie rozpoczęto ukrywania: tekst jest pusty.";
        }
        std::string operator()(const NoPassword&) const {
            return "Nie rozpoczęto szyfrowania: nie wpisano hasła.";
        }
        std::string operator()(const TooSmall&) const {
            return "Nie zapisano obrazu: za mała pojemność.";
        }
        std::string operator()(const OutputExists& e) const {
            return "Nie zapisano obrazu: plik wynikowy już istnieje: " +
                   files::path_display_text(e.path);
        }
        std::string operator()(const HideFailed& e) const {
            return "Błąd ukrywania tekstu: " + e.reason;
        }
    };
    return std::visit(Line{}, error);
}

std::string too_small_detail(const TooSmall& error) {
    return "Wiadomość wraz z nagłówkiem wymaga " + std::string(error.more_than ? "ponad " : "") +
           files::group_digits(error.required) + " B, a obraz mieści tylko " +
           files::group_digits(error.capacity) + " B.";
}

std::uint64_t packet_bytes(std::uint64_t message_bytes, bool sealed) {
    return message_bytes + (sealed ? stego_codec::SEALED_PREFIX_LEN : stego_codec::STEG_HEADER_LEN);
}

std::uint64_t longest_message(std::uint64_t capacity, bool sealed) {
    const std::uint64_t around = packet_bytes(0, sealed);
    return capacity > around ? capacity - around : 0;
}

namespace {

Result<HidePlan, HideError> plan_for(std::string_view message,
                                     const std::optional<std::string_view>& password,
                                     std::uint64_t capacity) {
    if (message.empty()) {
        return HideError{EmptyText{}};
    }
    const bool sealed = password.has_value();
    if (sealed && password->empty()) {
        return HideError{NoPassword{}};
    }
    const std::uint64_t n = message.size();
    return HidePlan{n, packet_bytes(n, sealed), capacity, sealed};
}

Result<stego_codec::StegPacket, HideError> packet_for(
    std::string_view text, const std::optional<std::string_view>& password) {
    const auto message = text::as_bytes(text);
    auto packet = password
                      ? stego_codec::build_sealed_packet(message, *password)
                      : Result<stego_codec::StegPacket>(stego_codec::build_plain_packet(message));
    if (!packet) {
        return HideError{HideFailed{packet.error().text()}};
    }
    return std::move(packet).value();
}

// The write of rows as the new PNG; a signal, a logout or a shutdown meanwhile leaves no
// temporary file behind.
Result<void, HideError> write_rows(std::uint32_t width, std::uint32_t height,
                                   const files::RowSource& rows, const fs::path& output,
                                   bool second_thread = false) {
    const auto written = files::write_output_png_rows(width, height, rows, output, second_thread);
    if (!written) {
        return HideError{HideFailed{written.error().text, written.error().folder_not_writable}};
    }
    return {};
}

// The stego image is never whole: each band of cover rows is copied, gets its share of the
// packet, and goes straight to the PNG encoder; rows past the packet's end are written from the
// cover itself.
Result<void, HideError> embed_and_write(const HideRequest& request) {
    auto packet = packet_for(request.message, request.password);
    if (!packet) {
        return packet.error();
    }
    const stego_codec::PixelBuffer& cover = request.cover;
    if (const auto fits = stego_codec::check_fits(cover, packet.value()); !fits) {
        if (request.cover_spent) {
            request.cover_spent();
        }
        return HideError{HideFailed{fits.error().text()}};
    }
    const std::size_t row = std::size_t{4} * cover.width;
    stego_codec::BandEmbedder embedder(packet.value());
    std::vector<std::uint8_t> band;
    const auto rows = [&](std::uint32_t first, std::uint32_t count) {
        const std::size_t size = count * row;
        if ((first + std::size_t{count}) * row > cover.data.size()) {
            return std::span<const std::uint8_t>();  // the encoder refuses the short image
        }
        const std::uint8_t* from = cover.data.data() + first * row;
        if (embedder.done()) {
            return std::span<const std::uint8_t>(from, size);
        }
        band.assign(from, from + size);
        embedder.embed(band.data(), std::uint64_t{count} * cover.width);
        return std::span<const std::uint8_t>(band);
    };
    auto written = write_rows(cover.width, cover.height, rows, request.output);
    if (request.cover_spent) {
        request.cover_spent();
    }
    return written;
}

// The banded cover's rows go through the embedder as they are decoded.
Result<void, HideError> embed_and_write(const BandedHideRequest& request) {
    auto packet = packet_for(request.message, request.password);
    if (!packet) {
        return packet.error();
    }
    files::CoverBands& cover = request.cover;
    if (const auto fits = stego_codec::check_fits(cover.opaque_pixels(), packet.value()); !fits) {
        return HideError{HideFailed{fits.error().text()}};
    }
    stego_codec::BandEmbedder embedder(packet.value());
    const auto rows = [&](std::uint32_t, std::uint32_t count) {
        const auto band = cover.next(count);
        if (!band.empty() && !embedder.done()) {
            embedder.embed(band.data(), std::uint64_t{count} * cover.width());
        }
        return std::span<const std::uint8_t>(band);
    };
    return write_rows(cover.width(), cover.height(), rows, request.output, request.second_thread);
}

// The refusals before anything is written, then the hide itself.
template <class Request>
Result<void, HideError> checked_hide(const Request& request, const HidePlan& plan) {
    if (plan.required > plan.capacity) {
        return HideError{TooSmall{plan.required, plan.capacity}};
    }
    // Anything at that name, a dangling link included; a failed query counts as free, and the
    // no-replace write still refuses a file that appears in between.
    std::error_code ec;
    if (files::path_symlink_status(request.output, ec).type() != fs::file_type::not_found && !ec) {
        return HideError{OutputExists{request.output}};
    }
    try {
        return embed_and_write(request);
    } catch (const std::bad_alloc&) {
        return HideError{HideFailed{"Za mało pamięci, by ukryć wiadomość w tym obrazie."}};
    }
}

}  // namespace

Result<HidePlan, HideError> plan_hide(const HideRequest& request, std::uint64_t capacity) {
    return plan_for(request.message, request.password, capacity);
}

Result<HidePlan, HideError> plan_hide(const BandedHideRequest& request, std::uint64_t capacity) {
    return plan_for(request.message, request.password, capacity);
}

Result<void, HideError> hide(const HideRequest& request, const HidePlan& plan) {
    return checked_hide(request, plan);
}

Result<void, HideError> hide(const BandedHideRequest& request, const HidePlan& plan) {
    return checked_hide(request, plan);
}

}  // namespace ops
