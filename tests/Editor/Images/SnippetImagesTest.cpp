/*
 * Tests image snippets from the bytes up to the grid: decoding and file types, adding and
 * removing, GIF playback, files handed out to other programs, and mouse, key and drop input.
 * Pictures are made in memory or written to temporary folders, then go into a snippet directly or
 * through the model's file reading. Reading and decoding finish later, so tests wait for them
 * before they check. Results are often compared twice, in the snippet's list of images and in the
 * rich text it stores.
 */
#include "Platform/Images/ImageDecoding.h"
#include "Platform/Text/RichTextFormat.h"
#include "Quillet/Editor/Images/GifPlayback.h"
#include "Quillet/Editor/Images/GridItemView.h"
#include "Quillet/Editor/Images/RightClickHandler.h"
#include "Quillet/Editor/Images/SnippetImageFiles.h"
#include "Quillet/Editor/Images/SnippetImagePicture.h"
#include "Quillet/Editor/Images/SnippetImagesModel.h"
#include "Quillet/Editor/Images/SnippetImagesView.h"
#include "tests/Library/LibraryFixture.h"
#include "tests/support/MessageCatcher.h"
#include "tests/support/StderrCapture.h"
#include "tests/support/WidgetPictures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace Quillet;

namespace {

// The buffer has to be open for writing before the image is saved to it. The colour and size tell
// pictures apart, so tests can follow one by its bytes through adding and removing.
QByteArray png(QColor color, int width = 8, int height = 8)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A 1×1 GIF of two frames (black, then white) that loops forever, 0.1 s a frame.
QByteArray twoFrameGif()
{
    const unsigned char bytes[] = {
        'G',  'I',  'F', '8',  '9',  'a',  1,    0,    1,    0,   0x80, 0,    0, // screen, 2-colour table
        0,    0,    0,   0xff, 0xff, 0xff,                                       // black, white
        0x21, 0xff, 11,  'N',  'E',  'T',  'S',  'C',  'A',  'P', 'E',  '2',  '.',  '0',
        3,    1,    0,   0,    0,    0x21, 0xf9, 4,    0,    10,  0,    0,    0,    0x2c,
        0,    0,    0,   0,    1,    0,    1,    0,    0,    2,   2,    0x44, 0x01, 0, // index 0
        0x21, 0xf9, 4,   0,    10,   0,    0,    0,    0x2c, 0,   0,    0,    0,    1,
        0,    1,    0,   0,    2,    2,    0x4c, 0x01, 0, // index 1
        0x3b};
    // The length is passed because the table holds zero bytes, and a constructor that looks for
    // the end of a string would stop at the first one.
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// A GIF of `frames` one-pixel frames, 0.1 s each, on a canvas of `canvas`: a few bytes a frame
// on disk, however large the canvas it describes.
QByteArray gifOf(QSize canvas, int frames)
{
    QByteArray gif("GIF89a");
    // GIF stores 16-bit numbers low byte first: 4000 is 0x0FA0 and goes in as A0, 0F.
    const auto le16 = [&gif](int value) { gif.append(char(value & 0xff)).append(char(value >> 8 & 0xff)); };
    le16(canvas.width());
    le16(canvas.height());
    // The explicit lengths here and below keep the zero bytes inside the literals.
    gif.append(QByteArray("\x80\0\0\0\0\0\xff\xff\xff", 9)); // 2-colour table: black, white
    gif.append(QByteArray("\x21\xff\x0bNETSCAPE2.0\x03\x01\0\0\0", 19));
    // Each frame adds 23 bytes whatever the canvas. With 38 bytes before the frames and one after
    // them, 2,000 frames come to 46,039 bytes.
    for (int i = 0; i < frames; ++i) {
        gif.append(QByteArray("\x21\xf9\x04\0\x0a\0\0\0", 8));
        gif.append(QByteArray("\x2c\0\0\0\0\x01\0\x01\0\0", 10));
        gif.append(QByteArray("\x02\x02", 2)).append(char(i % 2 ? 0x4c : 0x44)).append(QByteArray("\x01\0", 2));
    }
    return gif.append(';');
}

// A failed assertion returns from this helper only, and the calling test goes on. The file is
// flushed and closed when it goes out of scope.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Reads the images back from the snippet's rich text, which shows what is kept rather than what
// the image list says. Missing or unreadable text gives an empty list.
QList<QByteArray> storedImages(JtSnippet* snippet)
{
    QList<QByteArray> found;
    const auto text = Platform::readRichText(snippet->text().value_or(QByteArray()));
    if (text)
        for (const auto& each : text.value().attachments())
            found.append(each.attachment.contents());
    return found;
}

// Takes the bytes in list order, so one comparison checks both content and order.
QList<QByteArray> imageBytes(const SnippetImages& images)
{
    QList<QByteArray> bytes;
    for (const auto& image : images)
        bytes.append(image->imageData());
    return bytes;
}

// Gives a test one empty image snippet and a model that does not show it yet. A test calls
// setSnippet itself, before or after adding images.
class ImageSnippet : public QuilletTest::LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        subject = snippet(QString(), SnippetType::image);
        model = std::make_unique<SnippetImagesModel>(files);
    }
    void TearDown() override
    {
        // The model goes while the snippet and the file store it works with still exist.
        model.reset();
        LibraryFixture::TearDown();
        // Decoding and reading carry guards made where the picture and the model live.
        EXPECT_EQ(messages.containing(QuilletTest::offThreadGuard()), QStringList());
    }
    // The type is a label given by the caller and is not checked against the bytes, so tests can
    // add junk as a PNG. Images in one call share a type.
    void add(const QList<QByteArray>& images, const QString& type = QStringLiteral("public.png"))
    {
        for (const auto& image : images)
            subject->addImage(image, type);
        waitForBackgroundWork();
    }
    // Waits until the files are read and every picture shown has decoded or failed to.
    void waitForPictures(SnippetImagesModel* shown = nullptr)
    {
        // Without an argument the fixture's own model is watched; the grid tests pass the model of
        // their view.
        shown = shown ? shown : model.get();
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            // This comes first in each pass because a finished read can bring new pictures that
            // then start to load. One look at the states would be too early.
            waitForBackgroundWork();
            bool loading = shown->isReading();
            for (auto* picture : shown->pictures())
                loading = loading || picture->state() == SnippetImagePicture::State::loading;
            if (!loading)
                return;
            // Pauses briefly so that the loop does not take the processor from the decoding it
            // waits for.
            QThread::msleep(2);
        }
        // Ends this helper and marks the test as failed, but the caller still runs on.
        FAIL() << "pictures still loading";
    }

    // Being a member, the catcher exists before SetUp runs and until after TearDown, so it also
    // covers messages from both.
    QuilletTest::MessageCatcher messages;
    JtSnippet* subject = nullptr;
    SnippetImageFiles files;
    std::unique_ptr<SnippetImagesModel> model;
};

} // namespace

TEST(SnippetImagesModel, columnsFollowTheWidthAndNeverDropToZero)
{
    // The rows fit one column for each full 200 of width, at least one, and a size of width /
    // columns - 20. So 450 gives 2 columns of 225 - 20 = 205, and 1000 gives 5 of 180. Width 0
    // gives size 0 rather than -20.
    const struct {
        double width;
        int columns;
        double size;
    } cases[] = {
        {450, 2, 205}, {1000, 5, 180}, {150, 1, 130}, {199, 1, 179}, {200, 1, 180}, {0, 1, 0},
    };
    for (const auto& c : cases) {
        const auto layout = SnippetImagesModel::layoutFor(c.width);
        EXPECT_EQ(layout.numberOfColumns, c.columns) << c.width;
        EXPECT_DOUBLE_EQ(layout.size, c.size) << c.width;
    }
}

TEST(ImageDecoding, readsHeicAndTellsFileTypesFromContents)
{
    const QString heic = QStringLiteral(QUILLET_IMAGE_FIXTURES "/halves.heic");
    QFile file(heic);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray heicBytes = file.readAll();
    const QImage picture = Platform::Images::decode(heicBytes);
    ASSERT_EQ(picture.size(), QSize(32, 24));
    // The points lie well inside each half, and the limits are loose because the format is lossy.
    EXPECT_GT(picture.pixelColor(4, 12).red(), 150);   // the red half
    EXPECT_GT(picture.pixelColor(28, 12).blue(), 150); // the blue half
    // Pictures that come with snippets of the other platform are often TIFF.
    for (const char* format : {"TIFF", "WEBP", "JPEG", "BMP"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImage(20, 10, QImage::Format_RGB32).save(&buffer, format);
        // Only the size is compared, since a lossy format need not give the same pixels back.
        EXPECT_EQ(Platform::Images::decode(bytes).size(), QSize(20, 10)) << format;
    }
    // Shown pictures are bounded by their longest edge; smaller ones stay as they are.
    EXPECT_EQ(Platform::Images::decode(heicBytes, 16).size(), QSize(16, 12));
    // The longest edge sets the scale: 3000 goes down to 1024, and 1500 × 1024 / 3000 gives 512.
    EXPECT_EQ(Platform::Images::decode(png(Qt::red, 3000, 1500), 1024).size(), QSize(1024, 512));
    EXPECT_EQ(Platform::Images::decode(png(Qt::red, 30, 15), 1024).size(), QSize(30, 15));
    // The literal is split after \x18 because the f that follows is a hex digit and would become
    // part of the escape. The length of 18 counts the zero bytes: 4 + 8 + 6.
    EXPECT_TRUE(Platform::Images::decode(QByteArray("\0\0\0\x18"
                                                    "ftypheic"
                                                    "broken",
                                                    18))
                    .isNull());

    QTemporaryDir dir;
    writeFile(dir.filePath("picture"), png(Qt::red)); // no extension: told by its contents
    writeFile(dir.filePath("notes.txt"), "words\n");
    writeFile(dir.filePath("noise"), QByteArray("\x01\x02\xfe\xff", 4).repeated(40));
    // Known and image are separate answers: text is known but is no image, and noise is neither.
    // Both have an empty identifier.
    const struct {
        QString path;
        bool known;
        bool image;
        const char* identifier;
    } cases[] = {
        {heic, true, true, "public.heic"},
        {dir.filePath("picture"), true, true, "public.png"},
        {dir.filePath("notes.txt"), true, false, ""},
        {dir.filePath("noise"), false, false, ""},
    };
    for (const auto& c : cases) {
        const auto type = Platform::Images::fileTypeOfFile(c.path);
        EXPECT_EQ(type.isKnown, c.known) << c.path.toStdString();
        EXPECT_EQ(type.isImage, c.image) << c.path.toStdString();
        EXPECT_EQ(type.identifier, QString::fromLatin1(c.identifier)) << c.path.toStdString();
    }
}

TEST_F(ImageSnippet, removeTakesThatImageOnlyAndKeepsTheOrder)
{
    // Two of them never decode: they are alike until decoded, and only one of them goes.
    const QByteArray red = png(Qt::red), junkA("not a picture"), junkB("nor this"), blue = png(Qt::blue);
    add({red, junkA, junkB, blue});
    model->setSnippet(subject);
    waitForPictures();
    ASSERT_EQ(model->pictures().size(), 4);

    // A copy of the shared pointer keeps the image alive after it has left the snippet, so it can
    // still be the selection.
    const auto second = subject->images().at(1);
    model->select(second);
    model->removeSelected();
    waitForBackgroundWork();
    // The list and the stored text must agree, so a removal that reached just one of them fails
    // here.
    EXPECT_EQ(imageBytes(subject->images()), (QList<QByteArray>{red, junkB, blue}));
    EXPECT_EQ(storedImages(subject), (QList<QByteArray>{red, junkB, blue}));
    ASSERT_EQ(model->pictures().size(), 3);
    EXPECT_EQ(model->pictures().at(0)->snippetImage(), subject->images().at(0)); // kept, not rebuilt

    // The selection stays on the removed image; removing it again changes nothing.
    EXPECT_TRUE(model->hasSelection());
    model->removeSelected();
    waitForBackgroundWork();
    EXPECT_EQ(imageBytes(subject->images()), (QList<QByteArray>{red, junkB, blue}));

    // Removing by image needs no selection. Index 2 is the blue picture, now the last of three.
    model->remove(subject->images().at(2));
    waitForBackgroundWork();
    EXPECT_EQ(storedImages(subject), (QList<QByteArray>{red, junkB}));
}

TEST_F(ImageSnippet, dropsAppendImagesInDropOrderAndIgnoreWhatIsNoImageFile)
{
    const QByteArray first = png(Qt::green);
    // An image is there from the start, which shows that drops go after it instead of replacing
    // it.
    add({first});
    model->setSnippet(subject);
    QTemporaryDir dir;
    // The large picture is dropped before the small one and takes more work, so adding images as
    // they finish could swap them.
    const QByteArray large = png(Qt::red, 1600, 1600), small = png(Qt::blue, 4, 4);
    writeFile(dir.filePath("large.png"), large);
    writeFile(dir.filePath("small.png"), small);
    writeFile(dir.filePath("notes.txt"), "just words\n");
    QDir(dir.path()).mkdir("folder");
    QFile::link(dir.filePath("folder"), dir.filePath("link to folder"));
    QFile::link(dir.filePath("small.png"), dir.filePath("link to small"));
    QSignalSpy told(model.get(), &SnippetImagesModel::told);

    QuilletTest::StderrCapture log;
    // Of the seven items, the notes, the folder, the link to it and the device are skipped. The
    // link to the small picture counts as a file of its own, so small appears twice.
    model->addDroppedFiles(
        {QUrl::fromLocalFile(dir.filePath("large.png")), QUrl::fromLocalFile(dir.filePath("notes.txt")),
         QUrl::fromLocalFile(dir.filePath("folder")), QUrl::fromLocalFile(dir.filePath("link to folder")),
         QUrl::fromLocalFile(QStringLiteral("/dev/null")), QUrl::fromLocalFile(dir.filePath("small.png")),
         QUrl::fromLocalFile(dir.filePath("link to small"))});
    waitForPictures();
    EXPECT_EQ(imageBytes(subject->images()), (QList<QByteArray>{first, large, small, small}));
    EXPECT_EQ(subject->images().at(1)->fileType(), QStringLiteral("public.png"));
    EXPECT_EQ(storedImages(subject).size(), 4);
    // Skipping what is no image file is silent here: the user gets no message, and the log no
    // warning.
    EXPECT_EQ(told.count(), 0) << (told.isEmpty() ? std::string()
                                                  : told.at(0).at(0).toString().toStdString());
    EXPECT_FALSE(log.text().contains("WARNING")) << log.text().toStdString();
    EXPECT_FALSE(log.text().contains("ERROR")) << log.text().toStdString();
}

TEST_F(ImageSnippet, refusesFilesThatHoldNoPictureAndTellsTheUser)
{
    model->setSnippet(subject);
    QTemporaryDir dir;
    writeFile(dir.filePath("photo.png"), "this is no picture at all");
    writeFile(dir.filePath("noise"), QByteArray("\x01\x02\x03\x04\xfe\xff", 6).repeated(50));
    QFile huge(dir.filePath("huge.png"));
    // One byte above the limit is enough. Resizing sets the length without writing that much data.
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(SnippetImageFileReader::maximumFileSize + 1));
    huge.close();
    writeFile(dir.filePath("fine.gif"), twoFrameGif());
    QSignalSpy told(model.get(), &SnippetImagesModel::told);

    // A file that cannot be used must not hold back the good GIF behind it.
    model->addDroppedFiles(
        {QUrl::fromLocalFile(dir.filePath("photo.png")), QUrl::fromLocalFile(dir.filePath("noise")),
         QUrl::fromLocalFile(dir.filePath("huge.png")), QUrl::fromLocalFile(dir.filePath("fine.gif"))});
    model->addChosenFiles({dir.filePath("photo.png"), dir.filePath("missing.png")});
    waitForPictures();

    ASSERT_EQ(subject->images().size(), 1);
    EXPECT_EQ(subject->images().at(0)->fileType(), QString::fromLatin1(Platform::Images::gifType));
    // Each batch gives one message that names its refused files, so five refusals come to two
    // messages: three names in the first and two in the second.
    ASSERT_EQ(told.count(), 2);
    const QString dropped = told.at(0).at(0).toString();
    EXPECT_TRUE(dropped.contains("photo.png") && dropped.contains("noise") && dropped.contains("huge.png"))
        << dropped.toStdString();
    EXPECT_FALSE(dropped.contains("fine.gif"));
    const QString chosen = told.at(1).at(0).toString();
    EXPECT_TRUE(chosen.contains("photo.png") && chosen.contains("missing.png")) << chosen.toStdString();
}

TEST_F(ImageSnippet, aGifAnimatesAndOtherPicturesStandStill)
{
    // Two calls are needed because the type applies to a whole call.
    add({twoFrameGif()}, QString::fromLatin1(Platform::Images::gifType));
    add({png(Qt::yellow)});
    model->setSnippet(subject);
    waitForPictures();
    ASSERT_EQ(model->pictures().size(), 2);
    SnippetImagePicture* gif = model->pictures().at(0);
    SnippetImagePicture* still = model->pictures().at(1);
    EXPECT_FALSE(still->isAnimated());
    EXPECT_FALSE(still->image().isNull());
    ASSERT_TRUE(gif->isAnimated());
    EXPECT_EQ(gif->movie()->frameCount(), 2);

    // Frames advance, and the loop goes on past the last one.
    QSignalSpy frames(gif, &SnippetImagePicture::frameChanged);
    QList<int> seen;
    QObject::connect(gif->movie(), &QMovie::frameChanged, [&seen](int frame) { seen.append(frame); });
    // Seeing frame 1 twice means that playback went past the end and came round again. The wait
    // runs the event loop, which the movie's timer needs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.count(0) >= 1 && seen.count(1) >= 2; }, 5000));
    // The wait ends after at least one frame 0 and two frames 1, so the picture must have passed
    // on three changes or more.
    EXPECT_GE(frames.count(), 3);
}

TEST(GifPlayback, playsOnlyWhatMemoryAllows)
{
    using Mode = GifPlayback::Mode;
    // At four bytes a pixel a 2048×2048 frame takes 16 MiB, so four frames make 64 MiB and are
    // cached, while five make 80 MiB and are not. 1,000 frames of 100×100 make 40 MB and still
    // fit; one frame more is refused by count.
    const struct {
        const char* name;
        QSize canvas;
        int frames;
        Mode mode;
    } cases[] = {
        {"small", {8, 8}, 2, Mode::cached},
        {"frames together at the cache's bound", {2048, 2048}, 4, Mode::cached},
        {"frames together past it", {2048, 2048}, 5, Mode::uncached},
        {"canvas too large", {2049, 2048}, 1, Mode::still},
        {"as many frames as allowed", {100, 100}, 1000, Mode::cached},
        {"too many frames", {100, 100}, 1001, Mode::still},
        {"unreadable", {8, 8}, 0, Mode::still},
        {"no canvas", {}, 2, Mode::still},
    };
    for (const auto& row : cases)
        EXPECT_EQ(GifPlayback::modeFor(row.canvas, row.frames), row.mode) << row.name;

    // Read from the bytes: the canvas from the header, the frames counted without decoding.
    const QByteArray bomb = gifOf({4000, 4000}, 2000);
    EXPECT_LT(bomb.size(), 50 * 1024);
    // This one is over both limits: 16,000,000 pixels against 4,194,304, and 2,000 frames against
    // 1,000. The next line tests the frame count alone.
    EXPECT_EQ(GifPlayback::modeOf(bomb), Mode::still);
    EXPECT_EQ(GifPlayback::modeOf(gifOf({8, 8}, 1001)), Mode::still);
    EXPECT_EQ(GifPlayback::modeOf(gifOf({8, 8}, 3)), Mode::cached);
    // A signature with no canvas size after it is treated as unreadable and not as an error.
    EXPECT_EQ(GifPlayback::modeOf(QByteArray("GIF89a")), Mode::still);
}

TEST_F(ImageSnippet, aGifTooLargeToPlayShowsItsFirstFrameAndALargeOneDecodesFrameByFrame)
{
    const QString gifType = QString::fromLatin1(Platform::Images::gifType);
    // 46 KB that describe 2,000 frames of 4000×4000 pixels: 128 GB if every frame were kept.
    add({gifOf({4000, 4000}, 2000), gifOf({2048, 2048}, 5)}, gifType);
    model->setSnippet(subject);
    waitForPictures();
    ASSERT_EQ(model->pictures().size(), 2);
    SnippetImagePicture* bomb = model->pictures().at(0);
    EXPECT_FALSE(bomb->isAnimated());
    // The first frame is still shown, scaled from 4000 to the 1024 bound for pictures.
    EXPECT_EQ(bomb->image().size(), QSize(1024, 1024));

    SnippetImagePicture* large = model->pictures().at(1);
    ASSERT_TRUE(large->isAnimated());
    // Five frames of 2048×2048 are one too many for the cache, so each is decoded when it is due.
    EXPECT_EQ(large->movie()->cacheMode(), QMovie::CacheNone);
    QList<int> seen;
    QObject::connect(large->movie(), &QMovie::frameChanged, [&seen](int frame) { seen.append(frame); });
    // A frame 0 seen after frame 4 proves that the movie can start over without cached frames.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return seen.count(4) >= 1 && seen.count(0) >= 1 && seen.lastIndexOf(0) > seen.indexOf(4); }, 10000));
}

TEST_F(ImageSnippet, handedOutFilesAreWrittenOncePrivatelyAndGoAway)
{
    const QByteArray red = png(Qt::red);
    add({red});
    // A type with no known extension, to see which ending its file gets.
    add({QByteArray("unknown kind")}, QStringLiteral("org.example.unknown"));
    const auto image = subject->images().at(0);

    const QString path = files.fileFor(image);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(files.fileFor(image), path); // once, not a new file per preview or drag
    EXPECT_TRUE(path.endsWith(".png"));
    // An unknown type falls back to the .heic ending.
    EXPECT_TRUE(files.fileFor(subject->images().at(1)).endsWith(".heic"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), red);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    // The mask also covers the set-user, set-group and sticky bits, so the mode must be exactly
    // read and write for the owner.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    const QString folder = QFileInfo(path).absolutePath();
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &status), 0);
    // The folder is closed to other users too, so they cannot list the names in it.
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_EQ(QFileInfo(folder).absolutePath(),
              QFileInfo(Platform::Paths::runtimeFolder()).absoluteFilePath());

    // A write that fails half way hands out nothing and leaves no partial file.
    add({png(Qt::blue, 64, 64)});
    ::signal(SIGXFSZ, SIG_IGN);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write fails with an error instead, which is the case wanted here.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // 16 bytes are fewer than this PNG needs, so the write stops part way. Only the soft limit is
    // lowered, because a lowered hard limit could not be raised again without privileges.
    small.rlim_cur = 16;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // Nothing but this call runs under the small limit; it is restored before the checks, whose
    // output may itself go to a file.
    const QString failed = files.fileFor(subject->images().at(2));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_TRUE(failed.isEmpty());
    // The two files are the PNG and the .heic handed out earlier.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);

    // A second store writes its own copy into a folder of its own, even for the same image.
    auto other = std::make_unique<SnippetImageFiles>();
    const QString otherPath = other->fileFor(image);
    EXPECT_NE(otherPath, path);
    EXPECT_TRUE(QFileInfo::exists(otherPath));
    // The path is taken first, since the store that knows it is about to go. Destroying the store
    // removes its folder.
    const QString otherFolder = other->folder();
    other.reset();
    EXPECT_FALSE(QFileInfo::exists(otherFolder));
}

TEST(RightClickHandler, runsBeforeTheWidgetsOwnHandlingAndOnlyForTheRightButton)
{
    // Records the presses that reach the widget itself, which shows both the order of the two
    // handlers and that the press is passed on.
    struct Pressed : QWidget {
        void mousePressEvent(QMouseEvent* event) override { presses.append(event->button()); }
        QList<Qt::MouseButton> presses;
    } widget;
    int calls = 0;
    bool seenBeforeWidget = false;
    RightClickHandler::install(&widget, [&] {
        ++calls;
        seenBeforeWidget = widget.presses.isEmpty();
    });
    QTest::mouseClick(&widget, Qt::LeftButton);
    EXPECT_EQ(calls, 0);
    // The left press was recorded too, and would make the handler seem to run after the widget.
    widget.presses.clear();
    QTest::mouseClick(&widget, Qt::RightButton);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(seenBeforeWidget);
    EXPECT_EQ(widget.presses, (QList<Qt::MouseButton>{Qt::RightButton}));
}

namespace {

// Generated pictures: gradients with a disc, one of them wide.
QList<QByteArray> generatedPictures(int count)
{
    // Four pairs of colours, used in turn by index, so the fifth picture would look like the
    // first.
    const QColor colours[][2] = {{QColor(255, 120, 60), QColor(120, 30, 160)},
                                 {QColor(40, 160, 220), QColor(20, 40, 90)},
                                 {QColor(250, 220, 80), QColor(60, 160, 90)},
                                 {QColor(230, 230, 240), QColor(90, 90, 110)}};
    QList<QByteArray> pictures;
    for (int i = 0; i < count; ++i) {
        QImage image(i % 4 == 2 ? 320 : 200, 200, QImage::Format_ARGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, image.width(), image.height());
        gradient.setColorAt(0, colours[i % 4][0]);
        gradient.setColorAt(1, colours[i % 4][1]);
        // The gradient covers the whole image, whose pixels are undefined until something is drawn
        // on them.
        painter.fillRect(image.rect(), gradient);
        painter.setBrush(Qt::white);
        painter.setPen(Qt::NoPen);
        // The radius grows from 30 to 60 over four pictures, so they differ in shape as well as in
        // colour.
        painter.drawEllipse(QPointF(image.width() / 2.0, 100), 30 + 10 * (i % 4), 30 + 10 * (i % 4));
        // Painting has to end before the image is saved, so that it is complete and no longer in
        // use by the painter.
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        pictures.append(bytes);
    }
    return pictures;
}

// Puts a visible view on top of the image snippet. The view has a model of its own, so these tests
// ask view->model() and leave the base fixture's model unused.
class ImageGrid : public ImageSnippet {
protected:
    void SetUp() override
    {
        ImageSnippet::SetUp();
        view = std::make_unique<SnippetImagesView>(files);
        view->resize(660, 520);
        view->setSnippet(subject);
        view->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The view uses the snippet and the file store of the base, so it goes before the base
        // cleans up.
        view.reset();
        ImageSnippet::TearDown();
    }
    // Waits for the view's pictures, then runs events so that cells and buttons follow the model.
    void settle()
    {
        waitForPictures(&view->model());
        QApplication::processEvents();
    }
    // Finds a button by its accessible name, so the tests also fail when that name is lost. Gives
    // null when there is none.
    QAbstractButton* button(const char* name) const
    {
        for (auto* each : view->findChildren<QAbstractButton*>())
            if (each->accessibleName() == QLatin1String(name))
                return each;
        return nullptr;
    }
    QWidget* grid() const
    {
        for (auto* each : view->findChildren<QWidget*>())
            if (each->accessibleName() == QLatin1String("Image grid"))
                return each;
        return nullptr;
    }
    // The reference belongs to the cell's picture, so use it before the cells change. The index
    // must be below the number of cells.
    const std::shared_ptr<SnippetImage>& cellImage(int index) const
    {
        return view->cells().at(index)->picture().snippetImage();
    }

    std::unique_ptr<SnippetImagesView> view;
};

} // namespace

TEST_F(ImageGrid, showsTheImagesInColumnsWithTheBar)
{
    // With no images the stack shows a label; the cast gives null if another page is in front.
    auto* empty = qobject_cast<QLabel*>(view->findChild<QStackedWidget*>()->currentWidget());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), QStringLiteral("No image has been added yet"));
    ASSERT_TRUE(button("Enlarge") && button("Remove") && button("Add") && grid());
    EXPECT_FALSE(button("Enlarge")->isEnabled());
    EXPECT_FALSE(button("Remove")->isEnabled());

    add(generatedPictures(4));
    add({twoFrameGif()}, QString::fromLatin1(Platform::Images::gifType));
    settle();
    ASSERT_EQ(view->cells().size(), 5);
    // 660 wide gives three columns, which the arrow keys below depend on.
    EXPECT_EQ(view->model().numberOfColumns(), 3);
    EXPECT_EQ(view->cells().at(0)->accessibleName(), QStringLiteral("Image 1 of 5"));

    QTest::mouseClick(view->cells().at(1), Qt::LeftButton);
    EXPECT_TRUE(view->model().isSelected(cellImage(1)));
    EXPECT_TRUE(button("Enlarge")->isEnabled());
    EXPECT_TRUE(button("Remove")->isEnabled());
    // The keys go to the grid, not to the scroll area around it.
    EXPECT_TRUE(grid()->hasFocus());
    // Right goes from 1 to 2. Down would land on 5, past the end, and stops at the last image, 4.
    // Up then goes to 1 and Left to 0.
    QTest::keyClick(grid(), Qt::Key_Right);
    EXPECT_TRUE(view->model().isSelected(cellImage(2)));
    QTest::keyClick(grid(), Qt::Key_Down);
    EXPECT_TRUE(view->model().isSelected(cellImage(4)));
    QTest::keyClick(grid(), Qt::Key_Up);
    QTest::keyClick(grid(), Qt::Key_Left);
    EXPECT_TRUE(view->model().isSelected(cellImage(0)));
    // Selects image 1 again, so the saved pictures show a selection.
    QTest::keyClick(grid(), Qt::Key_Right);

    QuilletTest::savePicture(*view, QStringLiteral("image-snippet-grid"));
    view->setPalette(QuilletTest::darkPalette());
    QApplication::processEvents();
    QuilletTest::savePicture(*view, QStringLiteral("image-snippet-grid-dark"));

    // A press beside the cells clears the selection.
    QTest::mouseClick(grid(), Qt::LeftButton, {}, QPoint(grid()->width() - 5, grid()->height() - 5));
    EXPECT_FALSE(view->model().hasSelection());
    EXPECT_FALSE(button("Remove")->isEnabled());
}

TEST_F(ImageGrid, takesDroppedFilesAndEnlargesWithSpace)
{
    QTemporaryDir dir;
    const auto pictures = generatedPictures(2);
    writeFile(dir.filePath("one.png"), pictures[0]);
    writeFile(dir.filePath("two.png"), pictures[1]);
    // This local hides the fixture's file store of the same name, which is why the store is
    // reached through this-> further down.
    QMimeData files;
    files.setUrls(
        {QUrl::fromLocalFile(dir.filePath("one.png")), QUrl::fromLocalFile(dir.filePath("two.png"))});
    const QPoint middle = view->rect().center();
    // Enter and drop are sent by hand in the order of a real drag: the first marks the view as a
    // target, the second clears the mark and adds the files.
    QDragEnterEvent enter(middle, Qt::CopyAction, &files, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(view->model().isTargeted());
    QDropEvent drop(middle, Qt::CopyAction, &files, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view.get(), &drop);
    EXPECT_FALSE(view->model().isTargeted());
    settle();
    EXPECT_EQ(imageBytes(subject->images()), pictures);

    // Plain text carries no file addresses, so the view must refuse it on entry.
    QMimeData text;
    text.setText(QStringLiteral("words"));
    QDragEnterEvent words(middle, Qt::CopyAction, &text, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view.get(), &words);
    EXPECT_FALSE(words.isAccepted());

    // Space enlarges the selected image from its handed-out file; Escape closes the preview.
    QTest::mouseClick(view->cells().at(1), Qt::LeftButton);
    QTest::keyClick(grid(), Qt::Key_Space);
    const QString shown = view->model().quickLookPath();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown, this->files.fileFor(cellImage(1))); // the same file, not a new one
    auto* preview = view->findChild<QDialog*>();
    ASSERT_TRUE(preview && preview->isVisible());
    QTest::keyClick(preview, Qt::Key_Escape);
    QApplication::processEvents();
    // Closing the preview has to clear the path as well, since the model tells by it what is being
    // shown.
    EXPECT_TRUE(view->model().quickLookPath().isEmpty());
}

TEST_F(ImageGrid, addOpensTheDialogAndAddsTheChosenFilesInOrder)
{
    QTemporaryDir dir;
    const auto pictures = generatedPictures(3);
    // The names are out of alphabetical order, so a sorted result would not match the pictures.
    const QStringList names = {"c.png", "a.png", "b.png"};
    for (int i = 0; i < 3; ++i)
        writeFile(dir.filePath(names[i]), pictures[i]);
    QTest::mouseClick(button("Add"), Qt::LeftButton);
    EXPECT_TRUE(view->model().isAddingPhotoFile());
    auto* dialog = view->findChild<QFileDialog*>();
    ASSERT_TRUE(dialog && dialog->isVisible());
    QStringList chosen;
    for (const auto& name : names)
        chosen.append(dir.filePath(name));
    // Stands in for the user's choice by sending the dialog's signal directly. The reject that
    // follows just closes the dialog, and the files already chosen must still be added.
    emit dialog->filesSelected(chosen);
    dialog->reject();
    QApplication::processEvents();
    EXPECT_FALSE(view->model().isAddingPhotoFile());
    settle();
    EXPECT_EQ(imageBytes(subject->images()), pictures);
}
