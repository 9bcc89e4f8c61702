// Text fields bound to strings of any length, with the theme's outline, and the framed image
// preview; shared by the encoding and decoding pages.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/state/preview_texture.hpp"
#include "app/ui/text_field.hpp"
#include "app/ui/widgets.hpp"
#include "platform/texture.hpp"
#include "stego_codec/carrier.hpp"

namespace app {

// A single-line password field `size` points large (the height through its inner margins),
// every character drawn as a bullet •, the hint in the hint colour. Disabled fields take no
// input. True when the text changed; *enter is set when Enter was pressed in it.
bool password_field(const Ui& ui, const char* id, const char* hint, std::string& value, ImVec2 size,
                    bool enabled = true, bool* enter = nullptr);

// A multi-line field as wide as the available space and `height` pixels high, hint shown
// while empty. Tab is not typed: it moves to the next widget.
TextFieldResult multiline_field(const Ui& ui, const char* id, const char* hint, std::string& value,
                                float height, OutsideChange outside = OutsideChange::Forget);

// A label centred on its row.
void row_label(const Ui& ui, Row& row, const TextStyle& style, std::string_view s);

// The caption, what under_caption draws, 6 points of space and the framed preview at the
// image's own size. The texture is remade from image, by area averaging, whenever the size it
// is drawn at in pixels changes; without image it is drawn as it is.
void preview_image(const Ui& ui, const TextStyle& caption_style, std::string_view caption,
                   platform::TextureHandle& texture, std::string_view texture_name,
                   const std::optional<stego_codec::PixelBuffer>& image,
                   const std::function<void()>& under_caption = nullptr);

}  // namespace app
