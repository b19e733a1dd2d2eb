/*
 * Maps three-letter picture extensions to a load route or a save format code, holds the load and
 * save dialog filters, and saves a picture buffer through the save dialog. SaveImageAs reads the
 * chosen name's extension and, only when the buffer has no format set, picks one through
 * saveFormat before storing. It then sets format and compression back to 0, so each save starts
 * unset. cropCanvasPlace stands apart: it places a picture on the TX-sized canvas by its aspect
 * ratio.
 */
#include "intake/PictureFiles.h"

#include "interfaces/Facts.h"
#include "platform/runtime/Vb.h"
#include "platform/services/Picbuf.h"
#include "platform/services/Ui.h"

namespace intake {

// Pipe-separated description and pattern pairs; the first pair lists all twelve extensions, and
// loadRoad routes each of them somewhere.
const QString kLoadFilter = QStringLiteral(
    "All Picture Files (*.*)|*.bmp;*.jpg;*.gif;*.tif;*.tga;*.png;*.pcx;*.dib;*.wmf;*.emf;*.ico;*.cur|"
    "Picture Files (*.bmp)|*.bmp|Picture Files (*.jpg)|*.jpg|Picture Files (*.gif)|*.gif|"
    "Picture Files (*.tif)|*.tif|Picture Files(*.tga)|*.tga|Picture Files(*.png)|*.png|"
    "Picture Files(*.pcx)|*.pcx|Picture Files(*.dib)|*.dib|Picture Files (*.wmf)|*.wmf|"
    "Picture Files (*.emf)|*.emf|Icon Files (*.ico)|*.ico|Icon Files (*.cur)|*.cur");

// Pairs in order TIFF, Targa, BMP, GIF, DIB, PCX, JPEG, FIF, PNG; GIF is offered, yet saveFormat
// has no code for it and SaveImageAs turns it away.
const QString kSaveFilter =
    QStringLiteral("TIFF|*.tif|Targa|*.tga|BMP|*.bmp|GIF|*.gif|DIB|*.dib|PCX|*.pcx|JPEG|*.jpg|FIF|*.fif|PNG|*.png");

namespace {

const QString kGifRefused = QStringLiteral("Sorry. Not allowed by generous software giant without license");
// Given to a JPEG save whose WriteCompression is still 0.
constexpr int kJpegQualityWhenUnset = 65;
constexpr int kOverwritePromptHideReadOnly = platform::cdlOFNOverwritePrompt | platform::cdlOFNHideReadOnly;
// JPEG is the seventh pair of kSaveFilter.
constexpr int kSaveFilterJpeg = 7;

} // namespace

QString loadExtension(const QString& fileName)
{
    return fileName.right(3).toUpper();
}

LoadRoad loadRoad(const QString& extension)
{
    static const QStringList platformLoader = {QStringLiteral("BMP"), QStringLiteral("JPG"), QStringLiteral("GIF"),
                                               QStringLiteral("DIB"), QStringLiteral("WMF"), QStringLiteral("EMF"),
                                               QStringLiteral("ICO"), QStringLiteral("CUR")};
    static const QStringList pictureBuffer = {QStringLiteral("TIF"), QStringLiteral("TGA"), QStringLiteral("PNG"),
                                              QStringLiteral("PCX")};
    // Comparison is case-sensitive, so callers pass loadExtension's upper-cased text; anything in
    // neither list, such as "PEG" from a .jpeg name, is NotLoaded.
    if (platformLoader.contains(extension))
        return LoadRoad::PlatformLoader;
    if (pictureBuffer.contains(extension))
        return LoadRoad::PictureBuffer;
    return LoadRoad::NotLoaded;
}

int saveFormat(const QString& extension)
{
    using platform::Picbuf;
    static const QList<std::pair<QString, int>> formats = {
        {QStringLiteral("TIF"), Picbuf::Tiff}, {QStringLiteral("TGA"), Picbuf::Targa}, {QStringLiteral("BMP"), Picbuf::Bmp},
        {QStringLiteral("DIB"), Picbuf::Dib},  {QStringLiteral("PCX"), Picbuf::Pcx},   {QStringLiteral("JPG"), Picbuf::Jpeg},
        {QStringLiteral("FIF"), Picbuf::Fif},  {QStringLiteral("PNG"), Picbuf::Png},
    };
    // Linear search over eight pairs; GIF and any extension not listed give NoFormat.
    for (const auto& [name, code] : formats)
        if (name == extension)
            return code;
    return Picbuf::NoFormat;
}

bool SaveImageAs(platform::Picbuf& picbuf, platform::CommonDialog& dlg)
{
    dlg.DialogTitle = QStringLiteral("Save Image");
    dlg.Filter = kSaveFilter;
    dlg.FilterIndex = kSaveFilterJpeg;
    dlg.Flags = kOverwritePromptHideReadOnly;
    try {
        // With CancelError set, a cancelled dialog throws DialogCancelled, and the first catch
        // swallows it so nothing is shown.
        dlg.CancelError = true;
        dlg.ShowSave();
        // The three characters that start two before the end: the extension of any
        // name of three characters or more.
        const QString extension = dlg.FileName.right(3).toUpper();
        // A format the caller chose stands; otherwise the name's extension chooses.
        if (picbuf.ImageFormat() == platform::Picbuf::NoFormat) {
            if (extension == QLatin1String("GIF")) {
                dlg.ui().msgBox(kGifRefused, platform::vbOKOnly);
                picbuf.setImageFormat(platform::Picbuf::NoFormat);
                // Compression is cleared as after a store, so a value the caller set does not
                // carry into the next save.
                picbuf.setWriteCompression(0);
                return false;
            }
            picbuf.setImageFormat(saveFormat(extension));
            // Only a JPEG with no compression set gets the default; a compression the caller chose
            // is kept.
            if (picbuf.ImageFormat() == platform::Picbuf::Jpeg && picbuf.WriteCompression() == 0)
                picbuf.setWriteCompression(kJpegQualityWhenUnset);
        }
        picbuf.setFilename(dlg.FileName);
        picbuf.Store();
        // Cleared after every successful store, so this save's format and compression never apply
        // to the next one.
        picbuf.setImageFormat(platform::Picbuf::NoFormat);
        picbuf.setWriteCompression(0);
        return true;
    } catch (const platform::DialogCancelled&) {
        // The operator cancelled: nothing to say.
    } catch (const std::exception& e) {
        // A failure from the dialog or from Store shows its what() text; the function then returns
        // false.
        dlg.ui().msgBox(QString::fromStdString(e.what()), platform::vbOKOnly);
    }
    return false;
}

std::array<int32_t, 4> cropCanvasPlace(int width, int height, bool& headerBand)
{
    // Sizes in single precision; the place taken to whole pixels, halves to even. The
    // margins' 5/4 and 4/5 factors make the space above and below (or left and right of)
    // the picture differ; that is the layout as it has always been.
    const auto nearest = [](float v) { return int32_t(platform::roundHalfEven(double(v))); };
    // The canvas is the TX picture's size.
    constexpr float canvasWidth = float(interfaces::kTxWidth), canvasHeight = float(interfaces::kTxHeight);
    constexpr int32_t right = int32_t(interfaces::kTxWidth), bottom = int32_t(interfaces::kTxHeight);
    const float w = float(width), h = float(height);
    const float ratio = w / h;
    std::array<int32_t, 4> place{};
    // Pictures at least as wide as the canvas's 640/512 = 1.25 take its full width. For 800x400:
    // scaledHeight 320, top 96*5/4 = 120, bottom 320 + 96*4/5 = 396.8, rounded to 397, giving {0,
    // 120, 640, 397}.
    if (ratio >= 1.25f) {
        const float scaledHeight = canvasWidth * h / w;
        place = {0, nearest((canvasHeight - scaledHeight) / 2.0f * 5.0f / 4.0f), right,
                 nearest(scaledHeight + (canvasHeight - scaledHeight) / 2.0f * 4.0f / 5.0f)};
    } else {
        // Narrower pictures take the full height. For 400x800: scaledWidth 256, left 192*4/5 =
        // 153.6, rounded to 154, right 256 + 192 = 448, giving {154, 0, 448, 512}.
        const float scaledWidth = canvasHeight * w / h;
        place = {nearest((canvasWidth - scaledWidth) / 2.0f * 4.0f / 5.0f), 0,
                 nearest(scaledWidth + (canvasWidth - scaledWidth) / 2.0f), bottom};
    }
    // Only ratios strictly between 1.33 and 1.375 count, such as 640x480 (1.333…); for these the
    // fixed band place replaces the one computed above.
    headerBand = double(ratio) > 1.33 && double(ratio) < 1.375;
    if (headerBand)
        place = {0, 32, right, bottom};
    return place;
}

} // namespace intake
