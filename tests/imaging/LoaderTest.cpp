/*
 * Checks how picture handlers are registered and looked up, how a single image is pulled out of a
 * handler's frame list, and who owns the images in such a list. A fake handler stands in for a
 * real reader, so no picture files are needed. The registration test changes the shared loader and
 * has to put the real handler back before it ends.
 */
#include "imaging/CImageLoader.h"

#include "ImagingTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A handler that hands out a list with a colour and an alpha image, or
// nothing, and counts how often it was asked.
class FakeFormat : public CFormat {
public:
    explicit FakeFormat(const char* name) : m_name(name) {}
    bool CanLoad(const char*) override { return false; }
    bool CanSave(const CImageData*) override { return false; }
    const char* GetName() override { return m_name; }
    const char* GetFilter() override { return "*.fak"; }
    ImageFrameList* LoadFrames(const char*) override
    {
        // Counted before the failure branch, so calls that return null are included.
        ++calls;
        if (frames < 0)
            return nullptr;
        auto* list = new ImageFrameList();
        for (int i = 0; i < frames; ++i) {
            auto* image = new CImageData();
            // The width tells the frames apart: frame 0 is 1 wide, frame 1 is 2.
            image->Create(1 + i, 1, R8G8B8);
            auto* alpha = new CImageData();
            alpha->Create(1, 1, A8);
            list->AddFrame(image, alpha);
        }
        return list;
    }
    bool Save(const char*, const CImageData*, const CImageData*) override { return false; }

    // Negative makes LoadFrames return null, 0 gives an empty list, and a positive number gives
    // that many frames.
    int frames = 1;
    int calls = 0;

private:
    const char* m_name;
};

} // namespace

TEST(ImageLoader, HandlersRegisterByNameAndALaterOneReplaces)
{
    CImageLoader* loader = GetImageLoader();
    for (const char* name : {"BMP Image", "IGF Image", "PNG Image", "TGA Image"}) {
        ASSERT_NE(loader->GetFormat(name), nullptr) << name;
        EXPECT_STREQ(loader->GetFormat(name)->GetName(), name);
    }
    EXPECT_EQ(loader->GetFormat("JPG Image"), nullptr);

    CFormat* tga = loader->GetFormat("TGA Image");
    FakeFormat fake("TGA Image");
    loader->Register("TGA Image", &fake);
    // EXPECT rather than ASSERT, so a failure still reaches the line that restores the real
    // handler; otherwise the loader would keep a pointer to a dead local.
    EXPECT_EQ(loader->GetFormat("TGA Image"), &fake);
    loader->Register("TGA Image", tga);
    EXPECT_EQ(loader->GetFormat("TGA Image"), tga);
}

TEST(ImageLoader, LoadTakesTheFirstImageOutOfTheList)
{
    FakeFormat fake("Fake");
    std::unique_ptr<CImageData> image(fake.Load("x.fak"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 1);

    fake.frames = 0;
    // An empty list and a null list both reach the caller as null.
    EXPECT_EQ(fake.Load("x.fak"), nullptr);
    fake.frames = -1;
    EXPECT_EQ(fake.Load("x.fak"), nullptr);
    EXPECT_EQ(fake.calls, 3);
}

TEST(ImageLoader, FrameListOwnsWhatIsNotTaken)
{
    ImageFrameList list;
    auto* a = new CImageData();
    auto* alpha = new CImageData();
    list.AddFrame(a, alpha);
    list.AddFrame(new CImageData());
    EXPECT_EQ(list.GetFrameCount(), 2);
    EXPECT_EQ(list.GetImage(0, 0), a);
    EXPECT_EQ(list.GetAlpha(0, 0), alpha);
    EXPECT_EQ(list.GetAlpha(1, 0), nullptr);
    EXPECT_EQ(list.GetImage(2, 0), nullptr);
    EXPECT_EQ(list.GetImage(0, 1), nullptr);
    EXPECT_EQ(list.GetImage(-1, 0), nullptr);
    EXPECT_EQ(list.GetFrame(0)->delay, 0u);
    std::unique_ptr<CImageData> taken(list.TakeImage(0, 0));
    EXPECT_EQ(taken.get(), a);
    // Taking empties the slot, so the list no longer deletes that image; the alpha image stays
    // with the list.
    EXPECT_EQ(list.GetImage(0, 0), nullptr);
    EXPECT_EQ(list.TakeImage(5, 0), nullptr);
}
