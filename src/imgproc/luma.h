// The toolkit's luma: BT.601 weights in 16-bit fixed point, summing to 65536,
// with the fraction dropped. rgbToGray and every grey conversion give these
// bytes.
#ifndef QM_IMGPROC_LUMA_H_
#define QM_IMGPROC_LUMA_H_

namespace qm {

constexpr unsigned kLumaWeightR = 19595, kLumaWeightG = 38469, kLumaWeightB = 7472;

inline unsigned char luma(unsigned r, unsigned g, unsigned b) {
  return static_cast<unsigned char>((r * kLumaWeightR + g * kLumaWeightG + b * kLumaWeightB) >> 16);
}

}  // namespace qm

#endif  // QM_IMGPROC_LUMA_H_
