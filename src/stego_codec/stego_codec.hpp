// The whole codec: packet, carrier, envelope and extraction. No GUI, no image files.
#pragma once

#include "stego_codec/carrier.hpp"
#include "stego_codec/envelope.hpp"
#include "stego_codec/extract.hpp"
#include "stego_codec/packet.hpp"
#include "stego_codec/steg_error.hpp"
