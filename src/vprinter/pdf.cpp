/*
 * Draws an interpreted print stream with cairo and passes the PDF on to a PdfOutput.
 * RenderPrintStream checks that there is a font, then lets Interpret call CairoPages for pages and
 * runs; cairo's bytes come back through ToOutput. They are held until the first page begins, so a
 * stream with nothing to print leaves the output untouched. After that they go through Pass, which
 * puts the project's name in as producer. The four font faces are looked up once, shared by all
 * renderings and released at exit.
 */
#include "vprinter/pdf.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/cp437.h"

namespace vprinter {
namespace {

// The document's creator and producer.
const char kProject[] = "magazine";

// A monospace face whose box-drawing and block characters join up from
// line to line; the first family that has them, else any monospace one.
const char* const kFamilies[] = {"DejaVu Sans Mono", "monospace"};
const FcChar32 kMustHave[] = {0x2500, 0x2502, 0x2554, 0x256C, 0x2591, 0x2588};

// Both pointers are owned by the table and released in ReleaseFonts. A null Cairo means no face
// was found, and Draw then skips the run; 0.6 stands in when the measured advance is unusable.
struct Face {
  FcPattern* Match = nullptr;
  cairo_font_face_t* Cairo = nullptr;
  double AdvancePerEm = 0.6;
};

// The first family whose match is monospace and has every needed character wins; failing that, the
// first monospace match does. Null when there is neither. The caller owns the pattern returned.
FcPattern* FindFace(bool bold, bool italic) {
  FcPattern* fallback = nullptr;
  for (const char* family : kFamilies) {
    FcPattern* want = FcPatternCreate();
    FcPatternAddString(want, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(want, FC_SPACING, FC_MONO);
    FcPatternAddInteger(want, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(want, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, want, FcMatchPattern);
    FcDefaultSubstitute(want);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, want, &result);
    FcPatternDestroy(want);
    if (!match) continue;
    int spacing = 0;
    FcCharSet* chars = nullptr;
    // Fontconfig answers with the nearest font it has, which may be another family or a
    // proportional one, so the match itself is checked.
    bool mono = FcPatternGetInteger(match, FC_SPACING, 0, &spacing) == FcResultMatch &&
                spacing == FC_MONO;
    bool complete = FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch;
    // Once complete is false the set is not looked at, which matters because chars may still be
    // null.
    for (FcChar32 c : kMustHave) complete = complete && FcCharSetHasChar(chars, c);
    if (mono && complete) {
      if (fallback) FcPatternDestroy(fallback);
      return match;
    }
    if (mono && !fallback)
      fallback = match;
    else
      FcPatternDestroy(match);
  }
  return fallback;
}

// Indexed by 1 for bold plus 2 for italic, so 3 is bold italic.
Face faces[4];
bool looked = false;

// At the end, everything cairo and fontconfig keep is given back, so that a
// leak checker sees nothing of theirs (fontconfig links its patterns by
// offsets, which such a checker cannot follow).
void ReleaseFonts() {
  // The faces go first: cairo's static data and fontconfig may be torn down only when nothing made
  // from them is in use.
  for (Face& f : faces) {
    if (f.Cairo) cairo_font_face_destroy(f.Cairo);
    if (f.Match) FcPatternDestroy(f.Match);
    f = Face();
  }
  looked = false;
  cairo_debug_reset_static_data();
  FcFini();
}

Face& Faces(bool bold, bool italic) {
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    std::atexit(ReleaseFonts);
  }
  if (!looked) {
    // Set before the search, so that a style without a font is not searched for again at each run.
    looked = true;
    for (int i = 0; i < 4; ++i) {
      Face& f = faces[i];
      f.Match = FindFace(i & 1, i & 2);
      if (!f.Match) continue;
      f.Cairo = cairo_ft_font_face_create_for_pattern(f.Match);
      // The face's own advance, so a cell is exactly the printer's pitch.
      cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
      cairo_t* cr = cairo_create(s);
      cairo_set_font_face(cr, f.Cairo);
      // At size 100 the advance is in hundredths of an em: 60 means 0.6.
      cairo_set_font_size(cr, 100);
      cairo_text_extents_t e;
      cairo_text_extents(cr, "M", &e);
      if (e.x_advance > 1) f.AdvancePerEm = e.x_advance / 100;
      cairo_destroy(cr);
      cairo_surface_destroy(s);
    }
  }
  return faces[(bold ? 1 : 0) + (italic ? 2 : 0)];
}

// Cairo keeps a pointer to this object for its write callback, so the object must stay in place as
// long as the surface lives.
class CairoPages : public PageSink {
 public:
  CairoPages(PdfOutput& out, const std::string& title) : out_(out) {
    // Created in the constructor's body, when the buffers below exist, because cairo may call
    // ToOutput straight away.
    surface_ = cairo_pdf_surface_create_for_stream(ToOutput, this, 612, 792);
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, kProject);
    if (!title.empty()) cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, title.c_str());
    cr_ = cairo_create(surface_);
  }
  ~CairoPages() override {
    // Destroying an unfinished surface still makes cairo write, through ToOutput; the buffers are
    // alive until this body ends.
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  // Ends the document; false when cairo or the output failed on the way.
  bool Finish() {
    // Finishing makes cairo write the rest of the document, so what Pass kept back can go out only
    // afterwards. A page must have begun by now, or the bytes would still be in held_.
    cairo_surface_finish(surface_);
    if (!OutputFailed && !out_.Write(kept_.data(), kept_.size())) OutputFailed = true;
    kept_.clear();
    return !OutputFailed && cairo_status(cr_) == CAIRO_STATUS_SUCCESS &&
           cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
  }
  // Once set it stays set: pages, runs and cairo's writes are then skipped, and Finish returns
  // false.
  bool OutputFailed = false;

  void BeginPage(double width, double height) override {
    if (!begun_) {
      // What cairo wrote before the first page waits for the output.
      begun_ = true;
      if (!out_.Begin() || !out_.Write(held_.data(), held_.size())) OutputFailed = true;
      std::string().swap(held_);
    }
    if (OutputFailed) return;
    // The size has to be set before anything is drawn on the page.
    cairo_pdf_surface_set_size(surface_, width, height);
  }
  void EndPage() override {
    if (!OutputFailed) cairo_show_page(cr_);
  }
  void Draw(const TextRun& run) override {
    if (OutputFailed) return;
    Face& face = Faces(run.Bold, run.Italic);
    if (!face.Cairo) return;
    cairo_set_font_face(cr_, face.Cairo);
    cairo_matrix_t m;
    // Width and height scale apart, so a narrowed print gets slimmer letters of full height. At 10
    // per inch a cell is 7.2 points, and 7.2 / 0.6 gives a width scale of 12; narrowed by 0.6 it
    // is 7.2, with EmHeight still 12.
    cairo_matrix_init_scale(&m, run.Advance / face.AdvancePerEm, run.EmHeight);
    cairo_set_font_matrix(cr_, &m);
    utf8_.clear();
    platform::AppendPrinted(utf8_, run.Text);
    cairo_move_to(cr_, run.X, run.Baseline);
    cairo_show_text(cr_, utf8_.c_str());
    if (run.Underline) {
      // One cell for each byte of the run, blanks included.
      cairo_rectangle(cr_, run.X, run.Baseline + run.EmHeight * 0.1,
                      run.Advance * double(run.Text.size()), run.EmHeight * 0.05);
      cairo_fill(cr_);
    }
  }

 private:
  static cairo_status_t ToOutput(void* closure, const unsigned char* data, unsigned int length) {
    CairoPages& self = *static_cast<CairoPages*>(closure);
    // The error status also sticks to the surface, where Finish reads it.
    if (self.OutputFailed) return CAIRO_STATUS_WRITE_ERROR;
    if (!self.begun_) {
      self.held_.append(reinterpret_cast<const char*>(data), length);
      return CAIRO_STATUS_SUCCESS;
    }
    if (self.Pass(reinterpret_cast<const char*>(data), length)) return CAIRO_STATUS_SUCCESS;
    self.OutputFailed = true;
    return CAIRO_STATUS_WRITE_ERROR;
  }

  // To the output, with cairo's own name as the document's producer given
  // way to the project's: the same number of bytes (blanks after it in the
  // dictionary), so that every offset in the file stays right.
  bool Pass(const char* data, size_t length) {
    if (producerDone_) return out_.Write(data, length);
    kept_.append(data, length);
    static const std::string kKey = "/Producer (";
    size_t at = kept_.find(kKey);
    if (at == std::string::npos) {
      // Whatever cannot be the start of the key goes on.
      size_t keep = std::min(kept_.size(), kKey.size() - 1);
      bool ok = out_.Write(kept_.data(), kept_.size() - keep);
      kept_.erase(0, kept_.size() - keep);
      return ok;
    }
    size_t end = at + kKey.size();
    int depth = 1;
    for (; end < kept_.size() && depth > 0; ++end) {
      // A PDF string may hold balanced parentheses, and a backslash takes away the meaning of the
      // byte after it.
      if (kept_[end] == '\\') ++end;
      else if (kept_[end] == '(') ++depth;
      else if (kept_[end] == ')') --depth;
    }
    const std::string ours = "/Producer (" + std::string(kProject) + ")";
    bool closed = depth == 0 && end <= kept_.size();
    // An unclosed string is waited for only up to 4096 bytes; beyond that it goes out unchanged.
    if (!closed && kept_.size() - at < 4096) {
      bool ok = out_.Write(kept_.data(), at);  // the rest of the string is yet to come
      kept_.erase(0, at);
      return ok;
    }
    // Ours is 20 bytes, so an entry of 50 becomes those and 30 blanks. A shorter entry than ours
    // stays as it is, since replacing it would shift the offsets.
    if (closed && end - at >= ours.size())
      kept_.replace(at, end - at, ours + std::string(end - at - ours.size(), ' '));
    producerDone_ = true;
    bool ok = out_.Write(kept_.data(), kept_.size());
    std::string().swap(kept_);
    return ok;
  }

  PdfOutput& out_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
  std::string utf8_, held_, kept_;
  bool begun_ = false, producerDone_ = false;
};

class MemoryOutput : public PdfOutput {
 public:
  explicit MemoryOutput(std::string& pdf) : pdf_(pdf) {}
  bool Write(const void* data, size_t size) override {
    pdf_.append(static_cast<const char*>(data), size);
    return true;
  }

 private:
  std::string& pdf_;
};

}  // namespace

// Empty when no face was found for the style. The first call looks up all four faces.
std::string FontFile(bool bold, bool italic) {
  Face& f = Faces(bold, italic);
  FcChar8* file = nullptr;
  if (!f.Match || FcPatternGetString(f.Match, FC_FILE, 0, &file) != FcResultMatch) return {};
  return reinterpret_cast<const char*>(file);
}

RenderResult RenderPrintStream(const uint8_t* bytes, size_t count, StreamLanguage set, PdfOutput& out,
                               const std::string& title) {
  RenderResult r;
  // Checked up front because Draw leaves out text without a face, which would give blank pages and
  // no error.
  if (FontFile(false, false).empty()) {
    r.Error = "no monospace font found";
    return r;
  }
  CairoPages pages(out, title);
  r.Layout = Interpret(bytes, count, set, pages);
  // Returning before Finish means Begin was never called on the output; what cairo writes on
  // destruction ends in held_.
  if (r.Layout.Pages == 0) {
    r.Error = "nothing to print";
    return r;
  }
  if (!pages.Finish()) {
    // Tells a failing output from a failure within cairo. Either way, part of the document may
    // already have been written.
    r.OutputFailed = pages.OutputFailed;
    r.Error = r.OutputFailed ? "the PDF could not be written" : "the PDF could not be made";
    return r;
  }
  r.Ok = true;
  return r;
}

RenderResult RenderPrintStream(const uint8_t* bytes, size_t count, StreamLanguage set, std::string& pdf,
                               const std::string& title) {
  pdf.clear();
  MemoryOutput out(pdf);
  RenderResult r = RenderPrintStream(bytes, count, set, out, title);
  // The caller gets a whole document or an empty string, never the beginning of one.
  if (!r.Ok) pdf.clear();
  return r;
}

}  // namespace vprinter
