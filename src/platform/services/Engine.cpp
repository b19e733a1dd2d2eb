/*
 * Loads the engine library and guards calls into it. load resolves each function named in
 * TOVARO_ENGINE_FUNCTIONS through QLibrary and accepts the library only when none is missing,
 * holding it in a shared pointer. require throws EngineError when no engine is present, and after
 * mmsDelete for any function but those outsideEngineInstance allows. drawPictureDc copies a QImage
 * into an engine buffer and paints that buffer into a gdi::Dc.
 */
#include "platform/services/Engine.h"

#include "platform/drawing/Gdi.h"
#include "platform/runtime/AppFolder.h"

#include <QFileInfo>
#include <QImage>
#include <QLibrary>
#include <cstring>

namespace platform {

bool EngineFunctions::complete() const
{
    return firstMissing().isEmpty();
}

QString EngineFunctions::firstMissing() const
{
// One check per function, in the list's order, so the first null pointer's name is returned.
#define TOVARO_ENGINE_CHECK(name)                                                            \
    if (!name)                                                                               \
        return QStringLiteral(#name);
    TOVARO_ENGINE_FUNCTIONS(TOVARO_ENGINE_CHECK)
#undef TOVARO_ENGINE_CHECK
    return {};
}

// An Engine built from a table with any null pointer is not present, and require refuses every
// call on it.
Engine::Engine(const EngineFunctions &functions) : fn_(functions), present_(functions.complete()) {}

Engine Engine::loadBesideExecutable(QString *why)
{
    return load(engineLibraryPath(), why);
}

Engine Engine::load(const QString &path, QString *why)
{
    Engine engine;
    if (!QFileInfo::exists(path)) {
        // Checked first so that QLibrary never goes looking for a library of that name
        // elsewhere on the system.
        if (why)
            *why = QStringLiteral("%1 not found").arg(path);
        return engine;
    }
    auto library = std::make_shared<QLibrary>(path);
    if (!library->load()) {
        if (why)
            *why = library->errorString();
        return engine;
    }
    EngineFunctions fn;
#define TOVARO_ENGINE_RESOLVE(name)                                                          \
    fn.name = reinterpret_cast<decltype(fn.name)>(library->resolve(#name));
    TOVARO_ENGINE_FUNCTIONS(TOVARO_ENGINE_RESOLVE)
#undef TOVARO_ENGINE_RESOLVE
    const QString missing = fn.firstMissing();
    if (!missing.isEmpty()) {
        if (why)
            *why = QStringLiteral("%1 lacks %2").arg(path, missing);
        return engine;
    }
    // Fields are set only after every function resolved, so each failure above returns the engine
    // as it was default-built.
    engine.fn_ = fn;
    engine.library_ = std::move(library);
    engine.present_ = true;
    return engine;
}

namespace {

// The library functions that work without the engine instance and so may still be called
// once it has been deleted.
bool outsideEngineInstance(const char *name)
{
    // The engine's options stay readable after it is deleted (its last settings write is in
    // mmsDelete, and the program reads whether that failed).
    for (const char *allowed : {"mmsDeleteDIB", "vrrGetOutputGain", "vrrSetOutputGain", "vrrGetOption"})
        if (std::strcmp(name, allowed) == 0)
            return true;
    return false;
}

} // namespace

void Engine::require(const char *name) const
{
    if (!present_)
        throw EngineError(std::string("No engine: ") + name);
    // The check comes before the mark, so the first mmsDelete passes and any later one throws.
    // deleted_ changes inside a const method.
    if (deleted_ && !outsideEngineInstance(name))
        throw EngineError(std::string("Engine deleted: ") + name);
    if (std::strcmp(name, "mmsDelete") == 0)
        deleted_ = true;
}

QString Engine::EngineString(const char *text) const
{
    // A fixed 20-byte buffer. The result is padded with NULs to 20 characters: "abc" gives n = 3,
    // then "abc" plus 17 NULs.
    char buffer[20];
    std::memset(buffer, 0, sizeof buffer);
    const int32_t n = mmsStrCopy(buffer, 20, text);
    QString s = QString::fromUtf8(buffer, n);
    return s + QString(20 - s.size(), QChar(0));
}

void Engine::drawPictureDc(gdi::Dc &dc, const int32_t *dstRect, const QImage &picture, const int32_t *srcRect,
                           int32_t mode) const
{
    if (picture.isNull())
        throw EngineError("mmsDrawDIBdc: no picture to draw");
    const int32_t dib = mmsCreateDIB(picture.width(), picture.height());
    if (dib <= 0)
        throw EngineError("mmsCreateDIB: no buffer for a picture of that size");
    // The destructor frees the buffer on every exit, including an exception from the paint. It
    // catches EngineError because a throw from a destructor during unwinding would terminate the
    // program.
    struct Release {
        const Engine &engine;
        int32_t dib;
        ~Release()
        {
            try {
                engine.mmsDeleteDIB(dib);
            } catch (const EngineError &) {
                // The engine went away meanwhile; its buffers went with it.
            }
        }
    } release{*this, dib};
    mmsDrawDIBbmp(dib, nullptr, &picture, nullptr, mode);
    QRect area(0, 0, dc.width(), dc.height());
    // An all-zero rectangle means the whole dc. Otherwise the values are left, top, right, bottom
    // with right and bottom exclusive: {10,20,110,70} gives 100 by 50 at (10,20), clipped to the
    // dc.
    if (dstRect && (dstRect[0] || dstRect[1] || dstRect[2] || dstRect[3]))
        area &= QRect(QPoint(dstRect[0], dstRect[1]), QPoint(dstRect[2] - 1, dstRect[3] - 1));
    dc.paint(area, [&](QImage &layer) { mmsDrawDIBdc(&layer, dstRect, dib, srcRect, mode); });
}

QString engineText(const QString &engineString)
{
    // Cuts at the first NUL, undoing the padding of EngineString.
    const qsizetype end = engineString.indexOf(QChar(0));
    return end < 0 ? engineString : engineString.left(end);
}

bool engineTextEmpty(const QString &engineString)
{
    // True for "" and for a padded empty string such as twenty NULs.
    return engineString.isEmpty() || engineString.at(0) == QChar(0);
}

} // namespace platform
