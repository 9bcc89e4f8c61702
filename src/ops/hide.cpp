// The hide both programs run; its refusals and failures are values, worded by the catalogue.
#include "ops/hide.hpp"

#include <new>
#include <span>
#include <system_error>
#include <vector>

#include "base/number_format.hpp"
#include "files/disk/long_path.hpp"
#include "files/output/output_file.hpp"
#include "files/read/cover_bands.hpp"
#include "stego_codec/stego_codec.hpp"
#include "text/text_file.hpp"

namespace ops {

namespace fs = std::filesystem;
using stego_codec::Result;

std::uint64_t packet_bytes(std::uint64_t message_bytes, bool sealed) {
    return message_bytes + (sealed ? stego_codec::SEALED_PREFIX_LEN : stego_codec::STEG_HEADER_LEN);
}

std::uint64_t longest_message(std::uint64_t capacity, bool sealed) {
    const std::uint64_t around = packet_bytes(0, sealed);
    return capacity > around ? capacity - around : 0;
}

std::uint64_t capacity_of(const CoverRows& cover) {
    if (const auto* const* whole = std::get_if<const stego_codec::PixelBuffer*>(&cover)) {
        return stego_codec::capacity_bytes(**whole);
    }
    return stego_codec::capacity_for_opaque(std::get<files::CoverBands*>(cover)->opaque_pixels());
}

namespace {

Result<stego_codec::StegPacket, HideError> packet_for(
    std::string_view text, const std::optional<std::string_view>& password) {
    const auto message = text::as_bytes(text);
    auto packet = password
                      ? stego_codec::build_sealed_packet(message, *password)
                      : Result<stego_codec::StegPacket>(stego_codec::build_plain_packet(message));
    if (!packet && packet.error().crypto_library()) {
        return HideError{CryptoLibraryFailed{packet.error().text()}};
    }
    if (!packet) {
        return HideError{HideFailed{HideFailed::Step::Packet, packet.error(), {}}};
    }
    return std::move(packet).value();
}

// Rows of a whole cover: each band up to the packet's end is copied and gets its share of the
// packet; rows past it are given from the cover itself.
files::RowSource whole_rows(const stego_codec::PixelBuffer& cover,
                            stego_codec::BandEmbedder& embedder, std::vector<std::uint8_t>& band) {
    return [&cover, &embedder, &band](std::uint32_t first, std::uint32_t count) {
        const std::size_t row = std::size_t{4} * cover.width;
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
}

// Rows of a banded cover go through the embedder as they are decoded.
files::RowSource banded_rows(files::CoverBands& cover, stego_codec::BandEmbedder& embedder) {
    return [&cover, &embedder](std::uint32_t, std::uint32_t count) {
        const auto band = cover.next(count);
        if (!band.empty() && !embedder.done()) {
            embedder.embed(band.data(), std::uint64_t{count} * cover.width());
        }
        return std::span<const std::uint8_t>(band);
    };
}

// The stego image is never whole: each band of rows gets its share of the packet and goes
// straight to the PNG encoder; a signal, a logout or a shutdown meanwhile leaves no temporary
// file behind.
Result<void, HideError> embed_and_write(const HideRequest& request, const HidePlan& plan) {
    auto packet = packet_for(request.message, request.password);
    if (!packet) {
        return packet.error();
    }
    // The plan counted the packet as it was built; a plan that disagrees must not truncate it.
    if (!stego_codec::packet_fits(packet.value().size(), plan.capacity)) {
        return HideError{TooSmall{packet.value().size(), plan.capacity}};
    }
    stego_codec::BandEmbedder embedder(packet.value());
    std::vector<std::uint8_t> band;
    const auto* const* whole = std::get_if<const stego_codec::PixelBuffer*>(&request.cover);
    auto* const bands = whole == nullptr ? std::get<files::CoverBands*>(request.cover) : nullptr;
    const files::RowSource rows =
        whole != nullptr ? whole_rows(**whole, embedder, band) : banded_rows(*bands, embedder);
    const std::uint32_t width = whole != nullptr ? (*whole)->width : bands->width();
    const std::uint32_t height = whole != nullptr ? (*whole)->height : bands->height();
    const auto written =
        files::write_output_png_rows(width, height, rows, request.output, request.second_thread);
    if (whole != nullptr && request.cover_spent) {
        request.cover_spent();
    }
    if (bands != nullptr && bands->error()) {
        return HideError{CoverUnreadable{*bands->error()}};
    }
    if (!written) {
        return HideError{HideFailed{HideFailed::Step::Write, std::nullopt, written.error()}};
    }
    return {};
}

}  // namespace

Result<HidePlan, HideError> plan_hide(const HideRequest& request, std::uint64_t capacity) {
    if (request.message.empty()) {
        return HideError{EmptyText{}};
    }
    const bool sealed = request.password.has_value();
    if (sealed && request.password->empty()) {
        return HideError{NoPassword{}};
    }
    const std::uint64_t n = request.message.size();
    return HidePlan{n, packet_bytes(n, sealed), capacity, sealed};
}

Result<void, HideError> hide(const HideRequest& request, const HidePlan& plan) {
    if (!stego_codec::packet_fits(plan.required, plan.capacity)) {
        return HideError{TooSmall{plan.required, plan.capacity}};
    }
    // Anything at that name, a dangling link included; a failed query counts as free, and the
    // no-replace write still refuses a file that appears in between.
    std::error_code ec;
    if (files::path_symlink_status(request.output, ec).type() != fs::file_type::not_found && !ec) {
        return HideError{OutputExists{request.output}};
    }
    try {
        return embed_and_write(request, plan);
    } catch (const std::bad_alloc&) {
        return HideError{HideFailed{HideFailed::Step::OutOfMemory, std::nullopt, {}}};
    }
}

}  // namespace ops
