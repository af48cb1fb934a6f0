#include "codec-engine/fft/complex_fft.h"

// The generic in-place transforms: scalar radix passes over the interleaved
// array, in the x87 unit's precision (double temporaries), narrowed to single
// precision only where values are stored. One stage is one sweep, group after
// group, butterflies in increasing order. The inverse conjugates the factors
// and turns -i into +i.

typedef struct
{
  double re;
  double im;
} Value;

static Value LoadValue(const float * p)
{
  Value v = { p[0], p[1] };
  return v;
}

static void StoreValue(float * p, Value v)
{
  p[0] = (float)v.re;
  p[1] = (float)v.im;
}

// x times w, or times its conjugate for the inverse.
static Value Times(Value x, const float * w, int inverse)
{
  const double wr = w[0], wi = inverse ? -(double)w[1] : w[1];
  Value y = { x.re * wr - x.im * wi, x.im * wr + x.re * wi };
  return y;
}

// y1 = d - i v (forward) or d + i v (inverse), y3 the other.
static void JoinOdd(Value d, Value v, int inverse, Value * y1, Value * y3)
{
  const Value minusI = { d.re + v.im, d.im - v.re };
  const Value plusI = { d.re - v.im, d.im + v.re };
  *y1 = inverse ? plusI : minusI;
  *y3 = inverse ? minusI : plusI;
}

// x0 and the products of the second, third and fourth quarters into y0 .. y3.
static void Butterfly4(Value x0, Value t1, Value t2, Value t3, int inverse, Value y[4])
{
  const Value s = { x0.re + t1.re, x0.im + t1.im };
  const Value d = { x0.re - t1.re, x0.im - t1.im };
  const Value u = { t2.re + t3.re, t2.im + t3.im };
  const Value v = { t2.re - t3.re, t2.im - t3.im };
  y[0].re = s.re + u.re;
  y[0].im = s.im + u.im;
  y[2].re = s.re - u.re;
  y[2].im = s.im - u.im;
  JoinOdd(d, v, inverse, &y[1], &y[3]);
}

static void FourPointStage(float * data, int32_t n, int inverse)
{
  for (int32_t g = 0; g < n; g += 4) {
    float * p = data + 2 * g;
    Value y[4];
    Butterfly4(LoadValue(p), LoadValue(p + 2), LoadValue(p + 4), LoadValue(p + 6), inverse, y);
    for (int i = 0; i < 4; ++i)
      StoreValue(p + 2 * i, y[i]);
  }
}

// The radix-2 stage of 8 with the three factors of entry n/8.
static void Radix2Stage8(float * data, int32_t n, const float * table, int inverse)
{
  const float * entry = table + 6 * (n / 8);
  for (int32_t g = 0; g < n; g += 8) {
    float * p = data + 2 * g;
    for (int32_t j = 0; j < 4; ++j) {
      const Value a = LoadValue(p + 2 * j);
      const Value b = LoadValue(p + 2 * (j + 4));
      const Value t = j == 0 ? b : Times(b, entry + 2 * (j - 1), inverse);
      const Value sum = { a.re + t.re, a.im + t.im };
      const Value difference = { a.re - t.re, a.im - t.im };
      StoreValue(p + 2 * j, sum);
      StoreValue(p + 2 * (j + 4), difference);
    }
  }
}

// A radix-4 stage of groups of size g: butterfly j reads entry j n/g, whose
// three factors are W_g^j, W_g^2j and W_g^3j.
static void Radix4Stage(float * data, int32_t n, int32_t g, const float * table, int inverse)
{
  const int32_t l = g / 4;
  const int32_t stride = n / g;
  for (int32_t start = 0; start < n; start += g) {
    float * p = data + 2 * start;
    for (int32_t j = 0; j < l; ++j) {
      const Value x0 = LoadValue(p + 2 * j);
      Value x1 = LoadValue(p + 2 * (j + l));
      Value x2 = LoadValue(p + 2 * (j + 2 * l));
      Value x3 = LoadValue(p + 2 * (j + 3 * l));
      if (j > 0) {
        const float * entry = table + 6 * j * stride;
        x1 = Times(x1, entry + 2, inverse);
        x2 = Times(x2, entry, inverse);
        x3 = Times(x3, entry + 4, inverse);
      }
      Value y[4];
      Butterfly4(x0, x1, x2, x3, inverse, y);
      for (int i = 0; i < 4; ++i)
        StoreValue(p + 2 * (j + i * l), y[i]);
    }
  }
}

static void InPlace(float * data, int32_t n, const float * table, int inverse)
{
  if (n < 4)
    return;
  FourPointStage(data, n, inverse);
  int32_t size = 4;
  if ((n & 0x55555555) == 0) {   // an odd order
    Radix2Stage8(data, n, table, inverse);
    size = 8;
  }
  for (int32_t g = 4 * size; g <= n && g <= 4096; g *= 4)
    Radix4Stage(data, n, g, table, inverse);
}

void FftCplxForwardInPlace_Generic(float * data, int32_t n, const float * table)
{
  InPlace(data, n, table, 0);
}

void FftCplxInverseInPlace_Generic(float * data, int32_t n, const float * table)
{
  InPlace(data, n, table, 1);
}
