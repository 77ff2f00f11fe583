#include "album/voyage_pictures.h"

namespace bm {

uint32_t RgbImage::colourAt(int x, int y) const {
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return uint32_t{rgb[at]} << 16 | uint32_t{rgb[at + 1]} << 8 | uint32_t{rgb[at + 2]};
}

VoyagePictures pictureVoyage(const Voyage& /*voyage*/, FileStore& /*gameFiles*/) {
    VoyagePictures pictures;
    pictures.problem = "not made yet";
    return pictures;
}

}  // namespace bm
