#!/usr/bin/python3
"""Face models for the sidecar's tests and benchmarks, made with python3-onnx, and a numpy reference.

  make_test_models.py tiny OUT.onnx          a small model whose output depends on the channel order,
                                             the normalisation and the layout of its input
  make_test_models.py zero OUT.onnx          a model whose output is all zeros
  make_test_models.py resnet50 OUT.onnx      an ArcFace-shaped model of ResNet-50 size (random weights)
  make_test_models.py reference MODEL.onnx RAW W H C
                                             prints, as JSON, the tiny model's output for the 8-bit
                                             image in RAW (H rows of W pixels of C channels, blue
                                             green red order), preprocessed as the sidecar must do it
"""
import json
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 11


def save(graph, path):
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)], producer_name="pellora-tests")
    model.ir_version = 7
    onnx.checker.check_model(model)
    onnx.save(model, path)


def tiny(path):
    rng = np.random.default_rng(7)
    weights = rng.standard_normal((16, 147)).astype(np.float32)
    bias = rng.standard_normal((16,)).astype(np.float32)
    graph = helper.make_graph(
        [
            helper.make_node("AveragePool", ["input.1"], ["pooled"], kernel_shape=[16, 16], strides=[16, 16]),
            helper.make_node("Flatten", ["pooled"], ["flat"], axis=1),
            helper.make_node("Gemm", ["flat", "weights", "bias"], ["embedding"], transB=1),
        ],
        "tiny",
        [helper.make_tensor_value_info("input.1", TensorProto.FLOAT, [1, 3, 112, 112])],
        [helper.make_tensor_value_info("embedding", TensorProto.FLOAT, [1, 16])],
        [numpy_helper.from_array(weights, "weights"), numpy_helper.from_array(bias, "bias")],
    )
    save(graph, path)


def zero(path):
    graph = helper.make_graph(
        [
            helper.make_node("AveragePool", ["input.1"], ["pooled"], kernel_shape=[16, 16], strides=[16, 16]),
            helper.make_node("Flatten", ["pooled"], ["flat"], axis=1),
            helper.make_node("Mul", ["flat", "zero"], ["embedding"]),
        ],
        "zero",
        [helper.make_tensor_value_info("input.1", TensorProto.FLOAT, [1, 3, 112, 112])],
        [helper.make_tensor_value_info("embedding", TensorProto.FLOAT, [1, 147])],
        [numpy_helper.from_array(np.zeros((1,), np.float32), "zero")],
    )
    save(graph, path)


def resnet50(path):
    """Stages of 3, 4, 14 and 3 residual blocks (64 to 512 channels) as in the ArcFace R50 models,
    with batch normalisation folded into the convolutions, then a 512-wide embedding."""
    rng = np.random.default_rng(50)
    nodes, inits = [], []
    count = [0]

    def name(prefix):
        count[0] += 1
        return f"{prefix}{count[0]}"

    def conv(x, cin, cout, k, stride):
        w, b, y = name("w"), name("b"), name("conv")
        scale = np.sqrt(2.0 / (cin * k * k))
        inits.append(numpy_helper.from_array((rng.standard_normal((cout, cin, k, k)) * scale).astype(np.float32), w))
        inits.append(numpy_helper.from_array(np.zeros((cout,), np.float32), b))
        nodes.append(helper.make_node("Conv", [x, w, b], [y], kernel_shape=[k, k], strides=[stride, stride], pads=[k // 2] * 4))
        return y

    def prelu(x, channels):
        slope, y = name("slope"), name("prelu")
        inits.append(numpy_helper.from_array(np.full((channels, 1, 1), 0.25, np.float32), slope))
        nodes.append(helper.make_node("PRelu", [x, slope], [y]))
        return y

    x = prelu(conv("input.1", 3, 64, 3, 1), 64)
    cin = 64
    for blocks, cout in ((3, 64), (4, 128), (14, 256), (3, 512)):
        for i in range(blocks):
            stride = 2 if i == 0 else 1
            y = prelu(conv(x, cin, cout, 3, 1), cout)
            y = conv(y, cout, cout, 3, stride)
            shortcut = conv(x, cin, cout, 1, stride) if (stride != 1 or cin != cout) else x
            out = name("add")
            nodes.append(helper.make_node("Add", [y, shortcut], [out]))
            x, cin = out, cout
    flat = name("flat")
    nodes.append(helper.make_node("Flatten", [x], [flat], axis=1))
    fc_w, fc_b = name("fcw"), name("fcb")
    inits.append(numpy_helper.from_array((rng.standard_normal((512, 512 * 7 * 7)) * 0.01).astype(np.float32), fc_w))
    inits.append(numpy_helper.from_array(np.zeros((512,), np.float32), fc_b))
    nodes.append(helper.make_node("Gemm", [flat, fc_w, fc_b], ["embedding"], transB=1))
    graph = helper.make_graph(
        nodes,
        "resnet50_arcface_shape",
        [helper.make_tensor_value_info("input.1", TensorProto.FLOAT, [1, 3, 112, 112])],
        [helper.make_tensor_value_info("embedding", TensorProto.FLOAT, [1, 512])],
        inits,
    )
    save(graph, path)


def reference(model_path, raw_path, width, height, channels):
    """The tiny model's output, computed with numpy from the model's own weights."""
    model = onnx.load(model_path)
    weights = {t.name: numpy_helper.to_array(t) for t in model.graph.initializer}
    image = np.fromfile(raw_path, dtype=np.uint8).reshape(height, width, channels).astype(np.float32)
    if channels == 1:
        rgb = np.repeat(image, 3, axis=2)
    else:
        rgb = image[:, :, ::-1]
    assert rgb.shape[:2] == (112, 112), "the reference takes 112 x 112 images"
    tensor = ((rgb - 127.5) / 127.5).transpose(2, 0, 1)[np.newaxis]
    pooled = tensor.reshape(1, 3, 7, 16, 7, 16).mean(axis=(3, 5))
    output = pooled.reshape(1, -1) @ weights["weights"].T + weights["bias"]
    print(json.dumps([float(v) for v in output.reshape(-1)]))


def main(argv):
    kind = argv[1]
    if kind == "tiny":
        tiny(argv[2])
    elif kind == "zero":
        zero(argv[2])
    elif kind == "resnet50":
        resnet50(argv[2])
    elif kind == "reference":
        reference(argv[2], argv[3], int(argv[4]), int(argv[5]), int(argv[6]))
    else:
        raise SystemExit(f"unknown kind: {kind}")


if __name__ == "__main__":
    main(sys.argv)
