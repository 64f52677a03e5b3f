#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/assets/Manifest.h"

// Writes placeholder art for every entry of the manifest, so that the game finds every name it
// asks for: PNG pictures and sprite sheets (one texture and one atlas per sheet) drawn so that a
// screenshot tells what is where (PlaceholderArt.h: a fill per kind, an outline, the short name),
// animation files with the packs, animations, lengths and user data the game relies on, layouts
// with every named node and their timelines, short WAV tones for the sounds and the music, and
// placeholder font files. Entry attributes shape the placeholders:
//
//   size=WxH        picture, frame, node or animation canvas size
//   color=#rrggbb   picture or frame colour, #rrggbbaa for a translucent one (default: the
//                   colour family of the picture's kind, varied by the name)
//   seconds=S tone=HZ   sound length and pitch (tone=0 is silence)
//   frames=N fps=F userdata=FRAME:INT,...   animation length, speed and user-data keys
//   count=N prefix=P    a sheet of N frames named P00.png, P01.png, ... (frame animations)
//   type=T pos=X,Y anchor=X,Y visible=false text=T percent=P   layout nodes
//   frame=F         the frame a layout's button, image or sprite shows; without it a node with a
//                   size gets placeholder frames of that size in the layout's own sheet
//                   "lumaform/layout_art/NAME.plist" (buttons and check boxes their normal,
//                   pressed "_on" and disabled "_off" looks)
//   art=game        the game gives the node its images: no placeholder frames
//   art=outline     the node's placeholder is a white outline alone (a frame over a bar)
//   sheets=A,B      the sprite sheets a layout loads before its nodes (size= there sizes the root)
//   end=N fps=F track=NODE   a layout timeline (NODE bobs up and down along it)
//
// Files go below outRoot/default/ (outRoot/default_embedded/ for entries marked "embedded").
// The output depends only on the manifest, so running it twice writes the same bytes.
namespace assets {

struct GenerateSummary {
    int files = 0;
    std::uint64_t bytes = 0;
};

GenerateSummary generate(const Manifest& manifest, const std::filesystem::path& outRoot);

// The pieces, for tests and for other tools.
std::string encodePng(int width, int height, const std::vector<std::uint32_t>& rgba);  // 0xRRGGBBAA per pixel
std::string encodeWav(float seconds, float toneHz, int sampleRate = 8000);

}  // namespace assets
