// The dictionary's decoded side: bitmaps decoded once to premultiplied
// pixels, fonts read with their infos, static texts and edit-text layouts,
// all on first use. A definition that does not decode, or one past the
// memory cap, is left out (nullptr) with a note. Portable.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bitmap.h"
#include "display.h"
#include "paint.h"
#include "text.h"
#include "video.h"

namespace display {

// What decoded bitmaps may hold in all.
constexpr size_t kMaxBitmapBytes = size_t(192) << 20;
// What video decoders may hold in all (pictures and their reference frames),
// and how many frames one drawing decodes to reach the one it shows (the
// rest on the drawings after it).
constexpr size_t kMaxVideoBytes = size_t(96) << 20;
constexpr int kMaxVideoCatchUp = 256;

class Dictionary : public player::text::FontSource {
 public:
  Dictionary(const swf::Movie* movie, Context* ctx);
  ~Dictionary() override;
  void SetFontProvider(player::text::FontProvider* provider);

  const render::Image* Bitmap(uint16_t id);
  const player::text::StaticText* Text(uint16_t id);  // DefineText 1/2
  const player::text::EditLayout* Edit(uint16_t id);  // DefineEditText, its initial text
  bool IsEdit(uint16_t id) const;
  // The frame of video id that ratio selects (the last one at or before
  // it), decoded on from the frame shown before, or from the key frame
  // before it; null when there is none to show.
  const render::Image* Video(uint16_t id, uint16_t ratio);
  const swf::VideoStream* VideoStream(uint16_t id) const {
    auto v = movie_->videos.find(id);
    return v == movie_->videos.end() ? nullptr : &v->second;
  }
  // A field the scripts hold: laid out anew when it or the fonts changed.
  const player::text::EditLayout& Layout(const TextField& field);

  const player::text::Font* FontById(uint16_t id) const override;
  const player::text::Font* FontByName(const std::string& name, bool bold, bool italic) const override;

 private:
  struct Picture {
    bool tried = false;
    std::vector<render::Pixel> pixels;
    render::Image image;
  };
  void ReadFonts();
  struct Film {
    std::unique_ptr<player::video::Decoder> decoder;
    int shown = -1;  // the frame number the decoder's picture is
    size_t bytes = 0;
    bool refused = false;
    render::Image image;
  };
  std::map<uint16_t, Film> videos_;
  size_t videoBytes_ = 0;

  const swf::Movie* movie_;
  Context* ctx_;
  size_t bitmapBytes_ = 0;
  std::map<uint16_t, Picture> bitmaps_;
  bool fontsRead_ = false;
  std::map<uint16_t, std::unique_ptr<player::text::Font>> fonts_;
  std::unique_ptr<player::text::DeviceFonts> device_;
  std::map<uint16_t, std::unique_ptr<player::text::StaticText>> texts_;
  std::map<uint16_t, std::unique_ptr<player::text::EditLayout>> edits_;
  std::map<uint16_t, bool> failed_;
  uint32_t fontGeneration_ = 1;  // bumped when the device fonts are replaced
};

}  // namespace display
