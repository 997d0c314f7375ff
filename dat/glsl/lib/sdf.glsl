// Signed distances in pixels (negative inside) and their anti-aliased coverage.

// Coverage of a shape at signed distance d (one pixel of smoothing).
float sdf_alpha(float d)
{
   return clamp(0.5 - d, 0.0, 1.0);
}

float sdf_circle(vec2 p, float r)
{
   return length(p) - r;
}

// Ring of radius r and half thickness t.
float sdf_ring(vec2 p, float r, float t)
{
   return abs(length(p) - r) - t;
}

// Box of half sizes b, centred on the origin.
float sdf_box(vec2 p, vec2 b)
{
   vec2 d = abs(p) - b;
   return length(max(d, 0.0)) + min(max(d.x, d.y), 0.0);
}

// Segment from a to b.
float sdf_segment(vec2 p, vec2 a, vec2 b)
{
   vec2 pa = p - a;
   vec2 ba = b - a;
   float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
   return length(pa - ba * h);
}

// Triangle with the corners a, b, c.
float sdf_triangle(vec2 p, vec2 a, vec2 b, vec2 c)
{
   vec2 e0 = b - a, e1 = c - b, e2 = a - c;
   vec2 v0 = p - a, v1 = p - b, v2 = p - c;
   vec2 pq0 = v0 - e0 * clamp(dot(v0, e0) / dot(e0, e0), 0.0, 1.0);
   vec2 pq1 = v1 - e1 * clamp(dot(v1, e1) / dot(e1, e1), 0.0, 1.0);
   vec2 pq2 = v2 - e2 * clamp(dot(v2, e2) / dot(e2, e2), 0.0, 1.0);
   float s = sign(e0.x * e2.y - e0.y * e2.x);
   vec2 d = min(min(vec2(dot(pq0, pq0), s * (v0.x * e0.y - v0.y * e0.x)),
                    vec2(dot(pq1, pq1), s * (v1.x * e1.y - v1.y * e1.x))),
                vec2(dot(pq2, pq2), s * (v2.x * e2.y - v2.y * e2.x)));
   return -sqrt(d.x) * sign(d.y);
}
