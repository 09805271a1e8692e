// The movie's scripts over the display list: the ActionScript machine's
// Host for the stage's clips, and the order the Flash Player runs things in
// a frame: enterFrame handlers, the timelines' step, DoInitAction before the
// first frame, frame actions (parents before children), then the load
// handlers of the clips the frame placed.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "avm1_host.h"
#include "avm1_vm.h"
#include "display.h"
#include "text.h"

namespace display {
class Dictionary;
struct TextField;
struct Picture;
}

namespace sound {
class MovieSound;
}

namespace player {

class ScriptHost : public avm1::Host, public display::Listener {
 public:
  using TraceSink = void (*)(void* context, const std::string& line);
  ScriptHost(const swf::Movie* movie, display::Stage* stage, std::vector<swf::Note>* notes);
  ~ScriptHost() override;
  void SetTraceSink(TraceSink sink, void* context) {
    sink_ = sink;
    sinkContext_ = context;
  }
  void SetFolder(const std::string& folder) { folder_ = folder; }
  // The movie's location (a path or URL), for _url (script_host_load.cpp).
  void SetUrl(const std::string& location);
  // The movie's sound, which the timelines and the Sound objects drive (not owned).
  void SetSound(::sound::MovieSound* sound);
  // With stream sound, how many frames the timeline is behind it.
  int FramesBehindSound() const;
  // A movie the scripts loaded defines or streams sound.
  bool LoadedSound() const;
  // The fonts that text fields are measured with (auto-size, textWidth).
  void SetDictionary(display::Dictionary* dict) { dict_ = dict; }
  // The system's fonts, for the device texts of the movies scripts load.
  void SetFontProvider(text::FontProvider* fonts);
  // One frame: handlers, the step, the queued scripts.
  void Advance(bool loop);
  bool QuitRequested() const { return vm_.QuitRequested(); }

  // display::Listener
  void FrameEntered(display::Clip* clip) override;
  void Placed(display::Clip* parent, display::Instance* in) override;
  void ClipGone(display::Clip* clip) override;
  void Leaving(display::Clip* parent, const display::Instance& in) override;

  // avm1::Host
  double Timer() override;
  double WallClock() override;
  void Trace(const std::string& line) override;
  avm1::ClipId Level(int n) override;
  int LevelOf(avm1::ClipId clip) override;
  std::string Url(avm1::ClipId clip) override;
  avm1::ClipId Parent(avm1::ClipId clip) override;
  avm1::ClipId ChildByName(avm1::ClipId clip, const std::string& name, bool ignoreCase) override;
  avm1::ClipKind Kind(avm1::ClipId clip) override;
  std::string Name(avm1::ClipId clip) override;
  void SetName(avm1::ClipId clip, const std::string& name) override;
  double GetProp(avm1::ClipId clip, avm1::ClipProp p) override;
  void SetProp(avm1::ClipId clip, avm1::ClipProp p, double v) override;
  bool GotoFrame(avm1::ClipId clip, int frame, bool play) override;
  bool GotoLabel(avm1::ClipId clip, const std::string& label, bool play) override;
  void Play(avm1::ClipId clip, bool play) override;
  std::vector<std::shared_ptr<const avm1::Code>> FrameActions(avm1::ClipId clip, int frame, const std::string& label) override;
  avm1::ClipId AttachMovie(avm1::ClipId, const std::string&, const std::string&, int) override;
  avm1::ClipId CreateEmptyClip(avm1::ClipId, const std::string&, int) override;
  avm1::ClipId Duplicate(avm1::ClipId, const std::string&, int) override;
  avm1::ClipId CreateTextField(avm1::ClipId parent, const std::string& name, int depth, double x, double y, double w,
                               double h) override;
  void Remove(avm1::ClipId clip) override;
  int Depth(avm1::ClipId clip) override;
  avm1::ClipId AtDepth(avm1::ClipId parent, int depth) override;
  int NextHighestDepth(avm1::ClipId parent) override;
  void SwapDepths(avm1::ClipId clip, int depth) override;
  std::vector<avm1::ClipId> Children(avm1::ClipId clip) override;
  avm1::Bounds GetBounds(avm1::ClipId clip, avm1::ClipId space) override;
  bool HitTestPoint(avm1::ClipId clip, double x, double y, bool shape) override;
  void LocalToGlobal(avm1::ClipId clip, double* x, double* y) override;
  void GlobalToLocal(avm1::ClipId clip, double* x, double* y) override;
  void SetColorTransform(avm1::ClipId clip, const double mul[4], const double add[4]) override;
  void GetColorTransform(avm1::ClipId clip, double mul[4], double add[4]) override;
  // The drawing API, filters (script_host_draw.cpp).
  void BeginFill(avm1::ClipId clip, uint32_t rgb, double alpha) override;
  void BeginGradientFill(avm1::ClipId clip, const avm1::GradientStyle& g) override;
  void BeginBitmapFill(avm1::ClipId clip, std::shared_ptr<avm1::Bitmap> bitmap) override;
  void BeginBitmapFillAt(avm1::ClipId clip, std::shared_ptr<avm1::Bitmap> bitmap, const double m[6], bool repeat,
                         bool smooth) override;
  void LineStyle(avm1::ClipId clip, double width, uint32_t rgb, double alpha) override;
  void LineStyleFull(avm1::ClipId clip, const avm1::LineStyleFields& f) override;
  void LineGradientStyle(avm1::ClipId clip, const avm1::GradientStyle& g) override;
  void MoveTo(avm1::ClipId clip, double x, double y) override;
  void LineTo(avm1::ClipId clip, double x, double y) override;
  void CurveTo(avm1::ClipId clip, double cx, double cy, double x, double y) override;
  void EndFill(avm1::ClipId clip) override;
  void ClearDrawing(avm1::ClipId clip) override;
  void SetFilterList(avm1::ClipId clip, const std::vector<avm1::FilterFields>& filters) override;
  // Text fields (script_host_text.cpp).
  std::string GetText(avm1::ClipId field, bool html) override;
  void SetText(avm1::ClipId field, const std::string& text, bool html) override;
  bool GetTextProp(avm1::ClipId field, const std::string& name, double* num, std::string* str) override;
  bool SetTextProp(avm1::ClipId field, const std::string& name, double num, const std::string& str) override;
  void SetTextFormat(avm1::ClipId field, const avm1::TextFormatFields& f) override;
  avm1::TextFormatFields GetTextFormat(avm1::ClipId field) override;
  void SetTextFormatRange(avm1::ClipId field, int begin, int end, const avm1::TextFormatFields& f) override;
  avm1::TextFormatFields GetTextFormatRange(avm1::ClipId field, int begin, int end) override;
  void SetNewTextFormat(avm1::ClipId field, const avm1::TextFormatFields& f) override;
  avm1::TextFormatFields GetNewTextFormat(avm1::ClipId field) override;
  bool ReadFile(const std::string& path, std::string* bytes) override;
  // Loading and bitmaps (script_host_load.cpp).
  bool LoadMovie(avm1::ClipId clip, int level, const std::string& path) override;
  void UnloadMovie(avm1::ClipId clip) override;
  void DrawClipToBitmap(avm1::Bitmap* bitmap, avm1::ClipId clip) override;
  void AttachBitmapData(avm1::ClipId clip, std::shared_ptr<avm1::Bitmap> bitmap, int depth, const std::string& snapping,
                        bool smoothing) override;
  double StageWidth() override { return movie_->Width(); }
  double StageHeight() override { return movie_->Height(); }
  // Sound (script_host_sound.cpp).
  int SoundId(avm1::ClipId owner, const std::string& linkage) override;
  double SoundDuration(int sound) override;
  uint32_t StartSound(avm1::ClipId owner, int sound, double offsetSeconds, int loops) override;
  void StopSounds(avm1::ClipId owner, int sound) override;
  bool SoundPosition(uint32_t voice, double* ms) override;
  std::vector<uint32_t> SoundsCompleted() override;
  avm1::SoundTransform GetSoundTransform(avm1::ClipId owner) override;
  void SetSoundTransform(avm1::ClipId owner, const avm1::SoundTransform& t) override;
  bool LoadSound(avm1::ClipId owner, const std::string& url, bool streaming) override;

 private:
  struct Handler {
    uint32_t events;  // clip event flags, little-endian as stored
    std::shared_ptr<const avm1::Code> code;
  };
  struct Pending {
    enum Kind { kInit, kFrame, kLoad } kind;
    avm1::ClipId clip;
  };
  avm1::ClipId IdOf(display::Clip* clip);
  avm1::ClipId MakeClip(avm1::ClipId parent, uint16_t character, const std::string& name, int depth);
  display::Clip* ClipOf(avm1::ClipId id);
  display::Instance* InstanceOf(avm1::ClipId id);
  void RunPending();
  void RunHandlers(avm1::ClipId id, uint32_t event);
  void Unsupported(const std::string& what);
  void CollectTree(display::Clip* clip, std::vector<avm1::ClipId>* out);
  // A block of the given movie's (null: the main movie), run by its version's rules.
  std::shared_ptr<const avm1::Code> CodeOf(const std::vector<uint8_t>& bytes, const swf::Movie* from = nullptr);
  // Runs a block; a script a limit stopped is named in the notes with its frame.
  void Run(const std::shared_ptr<const avm1::Code>& code, avm1::ClipId clip, const char* what);
  void Note(swf::Note::Level level, const std::string& text);
  display::Drawing* DrawingOf(avm1::ClipId id);
  // The clip's twips to those of space (another clip).
  swf::Matrix SpaceMatrix(avm1::ClipId clip, avm1::ClipId space);
  void NoteDropped(display::Drawing* d);
  // Unload actions and onUnload of the clips gone, in the order they went.
  void RunUnloads();
  // Bitmap fills show their BitmapData as it is at the end of each frame.
  void RepaintFills();
  // The sound tags of the frame a timeline just entered; its clip went away.
  void SoundFrame(display::Clip* clip);
  void SoundClipGone(avm1::ClipId id);
  bool SoundWithin(avm1::ClipId clip, avm1::ClipId owner);
  void PushSoundTransform(avm1::ClipId owner);
  // A loaded movie's sounds join the mixer under a space of their own; the
  // content of a clip went (unloaded or replaced): the sounds of the movies
  // loaded in it stop, and its stream ends.
  void SoundMovieLoaded(const swf::Movie* m);
  void SoundEmptied(avm1::ClipId clip, display::Clip* c);
  int SoundSpace(const display::Clip* c) const;
  struct SoundState;

  // Text fields (script_host_text.cpp): ids beside the clips' own.
  struct FieldInfo {
    display::Clip* parent = nullptr;
    std::weak_ptr<display::TextField> field;  // the instance owns it
    text::Span newFormat;                     // setNewTextFormat, and what .text takes
    text::ParaFormat newPara;                 // the same for paragraphs
    int autoSize = 0;                         // none, left, center, right
    std::string variable;                     // the path of the variable it shows
    std::string shown;                        // the variable's value last shown
    int version = 0;                          // SWF version of the movie it is in
  };
  display::TextField* FieldOf(avm1::ClipId id);
  display::Instance* FieldInstance(avm1::ClipId id);
  avm1::ClipId FieldId(display::Clip* parent, const std::shared_ptr<display::TextField>& f);
  void ForgetFields();
  void PlacedText(display::Clip* parent, display::Instance* in);
  void Fit(avm1::ClipId id);
  void BindVariable(avm1::ClipId id, bool placing);
  void SyncFields();
  void SetFieldText(avm1::ClipId id, const std::string& value, bool html);
  std::string FieldString(const display::TextField& f, int version) const;
  text::Span BaseFormat(const display::TextField& f) const;
  std::string FaceOf(const display::Dictionary* dict, const display::TextField& f, const text::Span& s) const;
  avm1::TextFormatFields FormatOf(const display::Dictionary* dict, const display::TextField& f, const text::Span& s,
                                  const text::ParaFormat& p) const;
  // The box of what an instance draws itself (twips); false for none.
  bool ShapeBox(const display::Clip& clip, const display::Instance& in, swf::Rect* r);
  bool AttachedBox(const display::Instance& in, swf::Rect* r);  // a field's, a picture's
  // Pictures that show a BitmapData, refreshed when it changed.
  struct Shown {
    std::weak_ptr<display::Picture> picture;
    std::shared_ptr<avm1::Bitmap> bitmap;
    uint32_t version = 0;
  };
  std::vector<Shown> shown_;
  void SyncPictures();
  void Empty(avm1::ClipId clip, display::Clip* c);  // loadMovie and unloadMovie: the content goes
  // Movies loaded into clips and levels (script_host_load.cpp): each with
  // its own dictionary, kept for the run within a cap on their bytes.
  struct LoadedMovie;
  std::vector<std::shared_ptr<LoadedMovie>> loaded_;  // shared: made and freed in one file
  size_t loadedBytes_ = 0;
  text::FontProvider* fonts_ = nullptr;
  std::map<const display::Clip*, std::string> urls_;  // the clips a movie was loaded into
  std::vector<std::pair<avm1::ClipId, const swf::Movie*>> loadInits_;  // DoInitAction still to run
  bool LoadSwf(avm1::ClipId clip, display::Clip* c, const std::string& path, const std::string& bytes);
  // The characters and fonts of the movie clip is in (a loaded movie has its own).
  display::Dictionary* DictOf(const display::Clip* clip) const;
  void RunLoadInits();
  // _width and _height of a field (its box); false for anything else.
  bool FieldProp(avm1::ClipId id, avm1::ClipProp p, double* v, const double* set);

  const swf::Movie* movie_;
  display::Stage* stage_;
  std::vector<swf::Note>* notes_;
  avm1::VM vm_;
  std::map<avm1::ClipId, display::Clip*> clips_;
  std::map<const display::Clip*, avm1::ClipId> ids_;
  std::map<avm1::ClipId, std::vector<Handler>> handlers_;
  avm1::ClipId next_ = 2;
  std::vector<Pending> pending_;
  struct Unload {
    avm1::ClipId clip;
    std::vector<std::shared_ptr<const avm1::Code>> actions;
  };
  std::vector<Unload> unloads_;
  // What a clip kept for its unload handlers was when it went: they read
  // its properties from here (while live_ is set, as they run).
  struct Ghost {
    display::Instance in;  // its placement, without the children
    avm1::ClipId parent = 0;
    int frame = 1, frames = 1;
    double width = 0, height = 0;
  };
  std::map<avm1::ClipId, Ghost> ghosts_;
  bool ghostsLive_ = false;
  const display::Clip* dying_ = nullptr;  // the clip whose children leave with it
  avm1::ClipId dyingId_ = 0;
  Ghost* LiveGhost(avm1::ClipId id);
  avm1::Bounds BoxOf(const display::Clip& c, const swf::Matrix& start);
  struct FillSource {
    avm1::ClipId clip;
    uint32_t generation;
    int picture;
    std::weak_ptr<avm1::Bitmap> bitmap;
    uint32_t version;
  };
  std::vector<FillSource> fillSources_;
  std::map<const std::vector<uint8_t>*, std::shared_ptr<const avm1::Code>> codes_;
  bool initDone_ = false;
  int frames_ = 0;
  std::string folder_;
  std::string url_;  // the main movie's _url
  display::Dictionary* dict_ = nullptr;
  std::map<avm1::ClipId, FieldInfo> fields_;
  TraceSink sink_ = nullptr;
  void* sinkContext_ = nullptr;
  std::shared_ptr<SoundState> sound_;
};

}  // namespace player
