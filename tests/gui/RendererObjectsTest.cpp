// A renderer switch frees every font and texture the GUI holds: the root
// takes them out of itself and the tree at once and puts the new renderer's
// ones back where the old ones were.
#include "GuiFixture.h"

#include "framework/plugins/Texture.h"

namespace {

using RendererObjects = GuiFixture;

SkinRegion Piece(Texture* texture)
{
    SkinRegion piece;
    piece.region.texture = texture;
    piece.region.width = 4;
    piece.region.height = 4;
    piece.region.UpdateCoordinates();
    return piece;
}

TEST_F(RendererObjects, DroppedAtTheSwitchAndPutBackFromTheNewRenderer)
{
    FixedFont oldDefault, oldOwn, newDefault, newOwn, laterFont;
    Texture oldSkin{}, newSkin{};
    oldSkin.width = newSkin.width = 16;
    oldSkin.height = newSkin.height = 16;

    root.SetDefaultFont(&oldDefault);
    root.SetSkinRegions({Piece(&oldSkin)});
    root.SetSkinElement(7, Piece(&oldSkin));
    // Widgets take the root's font and skin when they are made.
    ProbeWidget* skinned = Add(new ProbeWidget(0, 0, 50, 50, 1));
    ProbeWidget* own = Add(new ProbeWidget(0, 0, 20, 20, 2), skinned);
    own->SetFont(&oldOwn);
    ProbeWidget* regiven = Add(new ProbeWidget(60, 0, 20, 20, 3));
    ProbeWidget* gone = Add(new ProbeWidget(90, 0, 20, 20, 4));
    ASSERT_EQ(skinned->GetFont(), &oldDefault);
    ASSERT_EQ(skinned->GetSkinRegion(0).region.texture, &oldSkin);

    root.DropRendererObjects();
    EXPECT_EQ(root.GetRenderer(), nullptr);
    EXPECT_EQ(root.GetDefaultFont(), nullptr);
    EXPECT_EQ(root.GetSkinRegions()[0].region.texture, nullptr);
    EXPECT_EQ(root.GetSkinElements().at(7).region.texture, nullptr);
    for (ProbeWidget* w : {skinned, own, regiven, gone})
        EXPECT_EQ(w->GetFont(), nullptr) << w->GetID();
    EXPECT_EQ(skinned->GetSkinRegion(0).region.texture, nullptr);
    EXPECT_EQ(skinned->GetSkinRegion(0).region.umax, 0.0f);

    // Meanwhile one place gets another font, a component goes away, and a
    // second switch (to nothing that loads) finds every place empty.
    regiven->SetFont(&laterFont);
    root.DeleteChild(gone);
    root.FlushDeleted();
    root.DropRendererObjects();
    EXPECT_EQ(regiven->GetFont(), nullptr);
    regiven->SetFont(&laterFont);

    RendererObjectReplacements replacements;
    replacements.fonts = {{&oldDefault, &newDefault}, {&oldOwn, &newOwn}};
    replacements.textures = {{&oldSkin, &newSkin}};
    root.SetRenderer(&renderer);
    root.RestoreRendererObjects(replacements);

    EXPECT_EQ(root.GetDefaultFont(), &newDefault);
    EXPECT_EQ(root.GetSkinRegions()[0].region.texture, &newSkin);
    EXPECT_EQ(root.GetSkinElements().at(7).region.texture, &newSkin);
    EXPECT_EQ(skinned->GetFont(), &newDefault);
    EXPECT_EQ(own->GetFont(), &newOwn);
    EXPECT_EQ(regiven->GetFont(), &laterFont);
    EXPECT_EQ(skinned->GetSkinRegion(0).region.texture, &newSkin);
    EXPECT_EQ(skinned->GetSkinRegion(0).region.umax, 4.0f / 16.0f);

    // The places are forgotten once restored: a later restore changes nothing.
    skinned->SetFont(nullptr);
    root.RestoreRendererObjects(replacements);
    EXPECT_EQ(skinned->GetFont(), nullptr);

    root.SetDefaultFont(nullptr);
    root.SetSkinRegions({});
    root.SetSkinElement(7, SkinRegion());
}

} // namespace
