// Signed distance fields of glyph coverage images: the anti-aliased Euclidean
// distance transform (edtaa3) run outside and inside the shape, mapped to 0..1
// with the outline at 0.5. Pure computation: no GL, no global state.
#pragma once
#include <cstdint>

// Distance field of a w × h coverage image (bytes). Returns w × h floats in 0..1
// (inside above 0.5) owned by the caller (free()); *spread receives the largest
// absolute signed distance in pixels, which maps the field back to pixels.
float* make_distance_mapbf(const unsigned char* img, unsigned int w, unsigned int h, double* spread);

// Unit gradient of the edge pixels (0 < v < 1) of the double image img.
void computegradient(const double* img, int w, int h, double* gx, double* gy);

// Distance of every pixel to the outline (0 inside) and the offset to the nearest
// edge pixel.
void edtaa3(const double* img, const double* gx, const double* gy, int w, int h,
            int16_t* distx, int16_t* disty, double* dist);

// Helpers of edtaa3: candidate distance through a neighbour's edge pixel, and the
// sub-pixel distance from an edge pixel's centre to the outline.
double distaa3(const double* img, const double* gximg, const double* gyimg, int w, int c, int xc, int yc,
               int xi, int yi);
double edgedf(double gx, double gy, double a);
// distaa3 as edtaa3 computes it: the same value to the bit, the offset's own terms
// (length, direction, case bounds) taken from a table for offsets below 64 pixels.
double distaa3_fast(const double* img, const double* gximg, const double* gyimg, int w, int c, int xc, int yc,
                    int xi, int yi);
