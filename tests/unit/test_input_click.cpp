// Click selection without a display: an asteroid whose image index lies beyond
// its type's images gets the smallest pick radius and a warning; nothing reads
// past the images.
#include <gtest/gtest.h>

#include <string>

#include "array.hpp"
#include "input_click.hpp"
#include "space.hpp"

TEST(InputClick, AsteroidImageOutOfRangeWarnsAndUsesTheMinimum) {
   AsteroidType* kept = asteroid_types;
   asteroid_types = array_create<AsteroidType>();
   AsteroidType& t = array_grow(&asteroid_types);
   t.images = array_create<glTexture*>(); // a type without images
   for (int image : {0, 3, -1}) {
      testing::internal::CaptureStderr();
      EXPECT_EQ(input_asteroidPickRadius(0, image, 1., 15.), 15.);
      std::string err = testing::internal::GetCapturedStderr();
      EXPECT_NE(err.find("Gfx index out of range"), std::string::npos) << image;
   }
   // An unknown type: the minimum, quietly.
   EXPECT_EQ(input_asteroidPickRadius(5, 0, 1., 12.), 12.);
   array_free(t.images);
   t.images = nullptr;
   array_free(asteroid_types);
   asteroid_types = kept;
}
