// Texture elements of data files: the element's text names the image, its "sx"
// and "sy" attributes override the default sprite grid.
#include <gtest/gtest.h>

#include <physfs.h>

#include "gl_fixture.hpp"
#include "opengl_tex.hpp"
#include "vxml.hpp"

class VxmlTexture : public GLTest {
 protected:
   static void SetUpTestSuite() {
      GLTest::SetUpTestSuite();
      // Mounts the fixture images under "fixtures", so the "fixtures/%s" pattern passed to
      // xml_parseTexture below resolves to them.
      PHYSFS_mount(VELK_TEST_DATA "/opengl_tex", "fixtures", 1);
   }
};

TEST_F(VxmlTexture, GridFromAttributesOrDefaults) {
   struct Case {
      const char* xml;
      int sx, sy;  // defaults passed in
      double want_sx, want_sy;
   };
   const Case cases[] = {
      {"<gfx sx=\"2\" sy=\"2\">sheet.png</gfx>", 1, 1, 2, 2},
      {"<gfx>sheet.png</gfx>", 1, 1, 1, 1},
      {"<gfx>sheet.png</gfx>", 2, 1, 2, 1},
   };
   for (const Case& c : cases) {
      xmlDocPtr doc = xmlReadMemory(c.xml, (int)strlen(c.xml), "t.xml", nullptr, XML_PARSE_NONET);
      ASSERT_NE(doc, nullptr);
      // The element's sx and sy attributes win over the defaults passed in; with no attributes the
      // defaults become the grid, as the third case shows with 2 x 1.
      glTexture* t = xml_parseTexture(xmlDocGetRootElement(doc), "fixtures/%s", c.sx, c.sy, 0);
      ASSERT_NE(t, nullptr) << c.xml;
      EXPECT_EQ(t->sx, c.want_sx) << c.xml;
      EXPECT_EQ(t->sy, c.want_sy) << c.xml;
      // Both the texture and the document are freed on each pass, so a later case starts with no
      // leftovers.
      gl_freeTexture(t);
      xmlFreeDoc(doc);
   }
}

TEST_F(VxmlTexture, EmptyElementAndOverlongPath) {
   const char* empty = "<gfx sx=\"2\"/>";
   xmlDocPtr doc = xmlReadMemory(empty, (int)strlen(empty), "t.xml", nullptr, XML_PARSE_NONET);
   // An element with no text names no image, so the result is null even though it carries an sx
   // attribute.
   EXPECT_EQ(xml_parseTexture(xmlDocGetRootElement(doc), "fixtures/%s", 1, 1, 0), nullptr);
   xmlFreeDoc(doc);

   // A 304-character file name plus the prefix is refused with null.
   std::string longname = "<gfx>" + std::string(300, 'a') + ".png</gfx>";
   doc = xmlReadMemory(longname.c_str(), (int)longname.size(), "t.xml", nullptr, XML_PARSE_NONET);
   EXPECT_EQ(xml_parseTexture(xmlDocGetRootElement(doc), "fixtures/%s", 1, 1, 0), nullptr);
   xmlFreeDoc(doc);
}
